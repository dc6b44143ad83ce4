/*
 * Helpers shared by check routines: the texts they match and show for keys, the ignored mark for
 * scan rows, a message pump, and measuring or trimming text in UTF-16 units as Windows counts
 * them.
 */
#include "checks/CheckSteps.h"

#include "platform/text/TextEncoding.h"
#include "platform/registry/uRegistry.h"
#include "scan/Routines.h"
#include "ui/Application.h"
#include "ui/ListView.h"

namespace qv {

std::string StartKeyText(RootKey root, std::string_view keyPath) {
  return AsciiUpper(RootKeyAbbreviation(root) + std::string(keyPath));
}

std::string ItemLocation(RootKey root, std::string_view keyPath, std::string_view name) {
  std::string location = RootKeyAbbreviation(root);
  // The root abbreviation is joined to keyPath as it stands; only the name gets a backslash before
  // it.
  location.append(keyPath).append("\\").append(name);
  return location;
}

void MarkIgnored(ListItem& scanRow) {
  scanRow.SetSubItem(kStatusSubItem, std::string(kStatusIgnored));
}

bool StopRequestedFor(const TRoutine& routine) {
  // A routine without a form never reports a stop.
  return routine.Form != nullptr && routine.Form->StopRequested;
}

void PumpMessages() {
  // Does nothing when no application object exists.
  if (Application* application = Application::CurrentOrNull()) application->ProcessMessages();
}

std::size_t WindowsLength(std::string_view text) { return Utf8ToUtf16(text).size(); }

std::string DropLastCharacters(std::string_view text, std::size_t count) {
  std::u16string units = Utf8ToUtf16(text);
  // Trimming is done in UTF-16 units: dropping 3 from a text of 2 units gives "", not an
  // underflowed size.
  units.resize(units.size() > count ? units.size() - count : 0);
  return Utf16ToUtf8(units);
}

}  // namespace qv
