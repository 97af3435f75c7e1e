#pragma once

#include "Platform/IQelPluginDescription.h"
#include "StandIns/Host/QelHostExport.h"
#include "StandIns/Host/QelHostObject.h"

#include <QMutex>

#include <deque>
#include <string>

// The host's plug-in description: keeps what the plug-in defines and hands it back through the
// reader slots. Texts are copied; a text pointer handed out stays valid while the object lives
// (attributes are only ever appended) or, for the definition's names, until DefinePlugin runs
// again.
class QEL_HOST_EXPORT CQelPluginDescription : public QelHostObject<IQelPluginDescription> {
public:
    // A new description with one reference.
    static CQelPluginDescription* New() { return new CQelPluginDescription; }

    QelResult QueryInterface(const QelUID& iid, void** out) override;
    QelResult SetPluginAttribute(const QelUID& attributeId, const QelUID& typeId,
                                 const char16_t* text, int32_t value) override;
    QelResult GetPluginAttribute(uint32_t index, QelUID* attributeId, QelUID* typeId,
                                 const char16_t** text, int32_t* value) override;
    QelResult GetPluginDefinition(QelUID* pluginId, uint32_t* first, uint32_t* second,
                                  const char16_t** name, QelUID* vendorId,
                                  const char16_t** vendorName, uint32_t* third,
                                  uint32_t* fourth) override;
    QelResult DefinePlugin(const QelUID& pluginId, uint32_t first, uint32_t second,
                           const char16_t* name, const QelUID& vendorId, const char16_t* vendorName,
                           uint32_t third, uint32_t fourth) override;

private:
    struct Attribute {
        QelUID attributeId;
        QelUID typeId;
        std::u16string text;
        int32_t value;
    };
    struct Definition {
        QelUID pluginId{};
        uint32_t first = 0;
        uint32_t second = 0;
        std::u16string name;
        QelUID vendorId{};
        std::u16string vendorName;
        uint32_t third = 0;
        uint32_t fourth = 0;
    };

    CQelPluginDescription() = default;

    QMutex m_Mutex;
    bool m_Defined = false;             // guarded by m_Mutex
    Definition m_Definition;            // guarded by m_Mutex
    std::deque<Attribute> m_Attributes; // guarded by m_Mutex; a deque keeps entries in place
};
