#pragma once

#include "Qel/QelUID.h"

#include <cstdint>

// What the search client module tells its host about itself: the plug-in, its vendor and its
// three components. The values are part of the host contract; a host compiled against this
// header asks its registrar for these component UIDs.

constexpr QelUID kTrelSearchPluginId = {
    0x93716FAF, 0x72FC, 0x4A2E, {0xAA, 0x5F, 0xB6, 0x33, 0xC6, 0x5F, 0xEE, 0xF0}};
constexpr QelUID kTrelSearchVendorId = {
    0xDF2947D5, 0xF74D, 0x453C, {0xA7, 0x92, 0x7D, 0x76, 0x9D, 0x45, 0x68, 0xA1}};
constexpr const char16_t* kTrelSearchPluginName = u"Search Client Plugin";
constexpr const char16_t* kTrelSearchVendorName = u"Zent Orm";

// The plug-in attribute that names the component group.
constexpr QelUID kTrelSearchComponentsAttributeId = {
    0x3C099C4A, 0x7FD2, 0x11D6, {0x9A, 0xEF, 0x00, 0x30, 0x65, 0x42, 0xA0, 0x24}};
constexpr QelUID kTrelSearchComponentsAttributeType = {
    0x40C6B9BA, 0x7103, 0x11D6, {0xBB, 0x30, 0x00, 0x30, 0x65, 0x8A, 0x65, 0x04}};
constexpr const char16_t* kTrelSearchComponentsAttributeText = u"Search Client Components";
constexpr int32_t kTrelSearchComponentsAttributeValue = -1;

// The type UID that every component description carries.
constexpr QelUID kTrelSearchComponentTypeId = {
    0xEC66EC80, 0x6986, 0x11D5, {0x9B, 0xA2, 0x8D, 0xB4, 0xB4, 0x2D, 0xFD, 0x37}};

// Component 0: the search client factory, a new one from each CreateInstance of the registered
// class factory.
constexpr QelUID kSearchClientFactoryComponentId = {
    0x69B07AB1, 0x3952, 0x499C, {0xAA, 0x0E, 0xA3, 0xE1, 0xDB, 0x6C, 0x90, 0x46}};
constexpr QelUID kSearchClientFactoryClassId = {
    0xD6D5CB7D, 0xC243, 0x4436, {0xBE, 0xC3, 0xE1, 0x79, 0x62, 0xBB, 0x05, 0x0B}};

// Component 1: the one search client factory registered as a ready-made instance.
constexpr QelUID kSearchClientFactorySingletonComponentId = {
    0xDD171BA0, 0xC4DB, 0x4A6C, {0xA2, 0x95, 0xB4, 0x3F, 0x91, 0x66, 0xCF, 0xFE}};
constexpr QelUID kSearchClientFactorySingletonClassId = {
    0xBB5B2E6E, 0xE0F0, 0x45CA, {0x89, 0x73, 0xF8, 0xE5, 0x97, 0x0A, 0x13, 0x91}};

// Component 2: string lists, from the class factory that QelGetClassFactory serves.
constexpr QelUID kSearchStringListComponentId = {
    0x587AA7E8, 0x98CC, 0x4697, {0xBA, 0x1C, 0x56, 0x51, 0x9F, 0xF8, 0x1A, 0xC9}};
constexpr QelUID kSearchStringListClassId = {
    0x4108C6CB, 0x70C7, 0x43DC, {0xBE, 0x30, 0xA3, 0x9C, 0x64, 0xB1, 0x44, 0x45}};

constexpr const char16_t* kSearchClientFactoryName = u"SearchClientFactory";
constexpr const char16_t* kSearchStringListName = u"SearchStringList";
