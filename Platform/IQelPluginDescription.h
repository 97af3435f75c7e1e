#pragma once

#include "Qel/IQelUnknown.h"

constexpr QelUID CLSID_QelPluginDescription = "6F8508AE-7295-11D6-8952-0030658A6504"_uid;
constexpr QelUID IID_IQelPluginDescription = "00EEF015-7FD0-11D6-8485-00306542A024"_uid;

// A host object that the plug-in fills with its description. The plug-in calls slots 3 and 6;
// slots 4 and 5 are the host's readers.
// QelRegisterPlugin makes it through IQelObjectCreator, defines it and hands it to the host
// with one reference. Texts handed out belong to the description, valid until its last Release.
struct IQelPluginDescription : IQelUnknown {
    // Slot 3. Adds one attribute; `text` (UTF-16) is copied. A failure ends QelRegisterPlugin
    // with that result.
    virtual QelResult SetPluginAttribute(const QelUID& attributeId, const QelUID& typeId,
                                         const char16_t* text, int32_t value) = 0;
    // Slot 4: attribute number `index` as set (0x8000000C past the last).
    virtual QelResult GetPluginAttribute(uint32_t index, QelUID* attributeId, QelUID* typeId,
                                         const char16_t** text, int32_t* value) = 0;
    // Slot 5: what DefinePlugin stored (0x80000008 before it was called).
    virtual QelResult GetPluginDefinition(QelUID* pluginId, uint32_t* first, uint32_t* second,
                                          const char16_t** name, QelUID* vendorId,
                                          const char16_t** vendorName, uint32_t* third,
                                          uint32_t* fourth) = 0;
    // Slot 6. Stores the plug-in's identity, vendor and the numbers that describe it; the
    // texts (UTF-16) are copied. A failure ends QelRegisterPlugin with that result.
    virtual QelResult DefinePlugin(const QelUID& pluginId, uint32_t first, uint32_t second,
                                   const char16_t* name, const QelUID& vendorId,
                                   const char16_t* vendorName, uint32_t third, uint32_t fourth) = 0;

protected:
    ~IQelPluginDescription() = default;
};
