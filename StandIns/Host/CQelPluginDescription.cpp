/*
 * Keeps one plug-in definition and a list of attributes behind a single mutex. DefinePlugin and
 * SetPluginAttribute copy the caller's texts in; the two getters hand out values and pointers into
 * those copies. GetPluginDefinition fails until DefinePlugin has run once, while attributes can be
 * added and read before that.
 */
#include "StandIns/Host/CQelPluginDescription.h"

#include <QMutexLocker>

QelResult CQelPluginDescription::QueryInterface(const QelUID& iid, void** out) {
    return AnswerSelf(iid, IID_IQelPluginDescription, out);
}

QelResult CQelPluginDescription::SetPluginAttribute(const QelUID& attributeId, const QelUID& typeId,
                                                    const char16_t* text, int32_t value) {
    // A std::u16string must not be built from a null pointer; an empty text is accepted.
    if (!text) {
        return kQelInvalidArgument;
    }
    QMutexLocker lock(&m_Mutex);
    // Repeated ids are not merged; each call adds an entry. Short strings keep their characters
    // inside the string object, so moving entries would break pointers already handed out.
    m_Attributes.push_back(Attribute{attributeId, typeId, text, value});
    return kQelOk;
}

QelResult CQelPluginDescription::GetPluginAttribute(uint32_t index, QelUID* attributeId,
                                                    QelUID* typeId, const char16_t** text,
                                                    int32_t* value) {
    QMutexLocker lock(&m_Mutex);
    // With three attributes, indexes 0 to 2 answer and 3 ends a caller's walk, leaving the outputs
    // untouched.
    if (index >= m_Attributes.size()) {
        return kQelIndexOutOfRange;
    }
    const Attribute& attribute = m_Attributes[index];
    CopyOut(attributeId, attribute.attributeId);
    CopyOut(typeId, attribute.typeId);
    CopyOut(text, attribute.text.c_str());
    CopyOut(value, attribute.value);
    return kQelOk;
}

QelResult CQelPluginDescription::GetPluginDefinition(QelUID* pluginId, uint32_t* first,
                                                     uint32_t* second, const char16_t** name,
                                                     QelUID* vendorId, const char16_t** vendorName,
                                                     uint32_t* third, uint32_t* fourth) {
    QMutexLocker lock(&m_Mutex);
    if (!m_Defined) {
        return kQelFailed;
    }
    const Definition& d = m_Definition;
    CopyOut(pluginId, d.pluginId);
    CopyOut(first, d.first);
    CopyOut(second, d.second);
    CopyOut(name, d.name.c_str());
    CopyOut(vendorId, d.vendorId);
    CopyOut(vendorName, d.vendorName.c_str());
    CopyOut(third, d.third);
    CopyOut(fourth, d.fourth);
    return kQelOk;
}

QelResult CQelPluginDescription::DefinePlugin(const QelUID& pluginId, uint32_t first,
                                              uint32_t second, const char16_t* name,
                                              const QelUID& vendorId, const char16_t* vendorName,
                                              uint32_t third, uint32_t fourth) {
    if (!name || !vendorName) {
        return kQelInvalidArgument;
    }
    QMutexLocker lock(&m_Mutex);
    // Both names are copied into the new record before it replaces the old one.
    m_Definition = Definition{pluginId, first, second, name, vendorId, vendorName, third, fourth};
    m_Defined = true;
    return kQelOk;
}
