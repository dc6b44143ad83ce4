#pragma once
// Small steps that several check routines take beyond the scan contract of
// TRoutine: the upper-cased start text for the ignore list, item locations,
// the "Ignored" mark and a message pump without a stop test.
#include <string>
#include <string_view>

#include "platform/registry/RegistryTypes.h"

namespace qv {

class ListItem;
class TRoutine;

// Root word and key path, upper-cased as a whole (A-Z only): the text a
// routine asks IsIgnored about for one of its start keys.
std::string StartKeyText(RootKey root, std::string_view keyPath);

// Root word + key path + "\" + name: where an item below a walked key is.
std::string ItemLocation(RootKey root, std::string_view keyPath, std::string_view name);

void MarkIgnored(ListItem& scanRow);

// Whether the routine's form asks the scan to stop; false without a form.
bool StopRequestedFor(const TRoutine& routine);

// Lets pending window messages run, for the places where a routine pumps
// without testing the stop flag first.
void PumpMessages();

// Length as Windows counts it (UTF-16 code units), for the tests that count
// the characters of a registry name or text.
std::size_t WindowsLength(std::string_view text);
// The text without its last count characters (UTF-16 code units); "" when it
// has no more than that.
std::string DropLastCharacters(std::string_view text, std::size_t count);

}  // namespace qv
