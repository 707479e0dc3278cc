#pragma once
// How the parser's messages name tags: comment markers by the keyword the
// page writes them with, everything else by the format profile's spelling.

#include "DocumentModel/TagNames.h"

#include <string>

class DocTypeSpec;
class IHTMLFormatProfile;

// The name of a tag's start (endTag false) or end in a parser message.
std::u16string TagDisplayName(TagId tagId, bool endTag, IHTMLFormatProfile* profile, const DocTypeSpec* docType);
