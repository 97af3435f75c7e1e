#pragma once

#include "Qel/QelUID.h"

#include <cstdint>

// What the search client module tells its host about itself: the plug-in, its vendor and its
// three components. The values are part of the host contract; a host compiled against this
// header asks its registrar for these component UIDs.

constexpr QelUID kTrelSearchPluginId = "93716FAF-72FC-4A2E-AA5F-B633C65FEEF0"_uid;
constexpr QelUID kTrelSearchVendorId = "DF2947D5-F74D-453C-A792-7D769D4568A1"_uid;
constexpr const char16_t* kTrelSearchPluginName = u"Search Client Plugin";
constexpr const char16_t* kTrelSearchVendorName = u"Zent Orm";

// The plug-in attribute that names the component group.
constexpr QelUID kTrelSearchComponentsAttributeId = "3C099C4A-7FD2-11D6-9AEF-00306542A024"_uid;
constexpr QelUID kTrelSearchComponentsAttributeType = "40C6B9BA-7103-11D6-BB30-0030658A6504"_uid;
constexpr const char16_t* kTrelSearchComponentsAttributeText = u"Search Client Components";
constexpr int32_t kTrelSearchComponentsAttributeValue = -1;

// The type UID that every component description carries.
constexpr QelUID kTrelSearchComponentTypeId = "EC66EC80-6986-11D5-9BA2-8DB4B42DFD37"_uid;

// Component 0: the search client factory, a new one from each CreateInstance of the registered
// class factory.
constexpr QelUID kSearchClientFactoryComponentId = "69B07AB1-3952-499C-AA0E-A3E1DB6C9046"_uid;
constexpr QelUID kSearchClientFactoryClassId = "D6D5CB7D-C243-4436-BEC3-E17962BB050B"_uid;

// Component 1: the one search client factory registered as a ready-made instance.
constexpr QelUID kSearchClientFactorySingletonComponentId =
    "DD171BA0-C4DB-4A6C-A295-B43F9166CFFE"_uid;
constexpr QelUID kSearchClientFactorySingletonClassId = "BB5B2E6E-E0F0-45CA-8973-F8E5970A1391"_uid;

// Component 2: string lists, from the class factory that QelGetClassFactory serves.
constexpr QelUID kSearchStringListComponentId = "587AA7E8-98CC-4697-BA1C-56519FF81AC9"_uid;
constexpr QelUID kSearchStringListClassId = "4108C6CB-70C7-43DC-BE30-A39C64B14445"_uid;

constexpr const char16_t* kSearchClientFactoryName = u"SearchClientFactory";
constexpr const char16_t* kSearchStringListName = u"SearchStringList";
