#pragma once
// Server markup standing inside a text that is otherwise written with entity
// encoding (attribute values above all): a generator writes such markup
// unchanged. Each matcher answers the length of the markup that starts at
// text[i], 0 when none starts there. Server-language blocks of the directive
// definitions are matched by ServerMarkupLengthAt (ServerMarkup.h).

#include <cstdint>

class Run;

// A server tag at '<': a tag whose definition lets it stand inside attribute
// values (without a definition, an "@" tag or an application-server tag),
// read to its closing '>' with quoted parts and server comments whole, and
// with its content to the matching end tag when it is not an empty tag.
int64_t MatchServerTagAt(const char16_t* text, int64_t i, int64_t count);

// A server expression at '#' ("#name#", "#f(a, "#")#"), in the content of
// application-server output blocks only: to the closing '#', or to the end of
// the text when none follows.
int64_t MatchServerExpressionAt(const Run* context, const char16_t* text, int64_t i, int64_t count);

// Whether a run lies in application-server output content, where '#' opens
// an expression: a gfoutput or gfmail element or one of their descendants,
// or an application-server tag itself.
bool InServerOutputContent(const Run* run);
