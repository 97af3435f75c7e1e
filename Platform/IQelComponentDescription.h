#pragma once

#include "Qel/IQelUnknown.h"

constexpr QelUID CLSID_QelComponentDescription = "6C422BFA-70E5-11D6-8CDD-0030658A6504"_uid;
constexpr QelUID IID_IQelComponentDescription = "1718A226-7FD0-11D6-BD1D-00306542A024"_uid;

// A host object that the plug-in fills with one component's description. The plug-in calls
// slot 6; slots 3 to 5 are the host's readers.
// QelRegisterComponent makes it through IQelObjectCreator, defines it once and hands it to the
// host with one reference. Texts handed out belong to the description, valid until its last
// Release.
struct IQelComponentDescription : IQelUnknown {
    // Slot 3: 1 once DefineComponent has run, else 0.
    virtual uint32_t IsDefined() = 0;
    // Slot 4: the component and class UIDs and the name (0x80000008 before DefineComponent).
    virtual QelResult GetComponentIdentity(QelUID* componentId, QelUID* classId,
                                           const char16_t** name) = 0;
    // Slot 5: the type UID and the two numbers (0x80000008 before DefineComponent).
    virtual QelResult GetComponentType(QelUID* typeId, uint32_t* first, uint32_t* second) = 0;
    // Slot 6. Stores the component's identity and type; `name` (UTF-16) is copied. A failure
    // ends QelRegisterComponent with that result.
    virtual QelResult DefineComponent(const QelUID& componentId, const QelUID& typeId,
                                      uint32_t first, uint32_t second, const QelUID& classId,
                                      const char16_t* name) = 0;

protected:
    ~IQelComponentDescription() = default;
};
