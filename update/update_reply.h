#pragma once
// The update service's reply and what it changes in the application record.
#include <string>

#include "support/settings.h"

namespace vl {

// Applies one reply body to the record's update fields. True when the reply
// carried update information ("errno" 1000); anything else changes nothing.
bool ApplyUpdateReply(const std::string& body, AppInfo& info);

// True when `latest` names a newer version than `current`. Two texts of
// decimal digits only compare as numbers ("1000" > "224"); any other pair
// compares byte by byte as unsigned characters up to the first difference or
// the end of either ("225" and "3" are newer than "224").
bool IsNewerVersion(const std::string& latest, const std::string& current);

// "a,b" -> "a  \nb": one note per line.
std::u16string NotesFromMemo(const std::u16string& memo);

// Walks the "name:value;..." list and sets `supportAccount` from its "qq"
// entry (name and value lower-cased; a later entry wins).
void ApplyLoadUrl(const std::u16string& list, std::u16string& supportAccount);

}  // namespace vl
