#include "Platform/TrelSearchSupport.h"

// The reader always moves before it looks, so a caller standing on a match finds the next one.
bool SkipToElement(QString name, QXmlStreamReader& reader) {
    for (;;) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && reader.name() == name) {
            return true;
        }
        if (token == QXmlStreamReader::EndDocument || token == QXmlStreamReader::Invalid ||
            reader.hasError()) {
            return false;
        }
    }
}

QString GetIndexerDatabaseName() {
    return QStringLiteral("TrelSearch.db");
}
