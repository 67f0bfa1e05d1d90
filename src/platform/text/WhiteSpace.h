#pragma once
// Unicode White_Space, for telling blank names and chat lines from real ones and trimming texts read from content.

#include <string_view>

namespace Kelvox::Platform::Text {

// True when the text is empty or holds only White_Space characters; an invalid UTF-8 byte is not white space.
bool IsBlank(std::string_view utf8);

// The text without leading and trailing White_Space characters (an invalid UTF-8 byte is kept).
std::string_view TrimWhiteSpace(std::string_view utf8);
// The text without trailing White_Space characters.
std::string_view TrimEndWhiteSpace(std::string_view utf8);

}  // namespace Kelvox::Platform::Text
