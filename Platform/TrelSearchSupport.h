#pragma once

#include "Platform/TrelPlatformExport.h"

#include <QString>
#include <QXmlStreamReader>

// Moves `reader` forward in document order until it stands on a start element named exactly
// `name` and returns true; false when the document ends or the reader fails first. Later calls
// go on from where the reader stands.
TREL_PLATFORM_EXPORT bool SkipToElement(QString name, QXmlStreamReader& reader);

// The search service's database name; the caller prefixes "SearchData\".
TREL_PLATFORM_EXPORT QString GetIndexerDatabaseName();
