/*
 * Holds the Scan page's captions and messages; an ampersand marks the letter that follows as the
 * control's keyboard accelerator.
 */
#pragma once
// The texts of the Scan page that the user reads.
#include <string_view>

namespace qv {

inline constexpr std::string_view kStartScanCaption = "&Start Scan";
inline constexpr std::string_view kStopScanCaption = "St&op Scan";
inline constexpr std::string_view kRepairCaption = "&Repair";
inline constexpr std::string_view kCheckAllCaption = "Check &All";
inline constexpr std::string_view kUnCheckAllCaption = "UnCheck &All";
inline constexpr std::string_view kScanFinishedText =
    "The registry scanning has finished!\rClick the Repair button to fix the errors found.";
inline constexpr std::string_view kStopConfirmText =
    "Are your sure want to terminated this progress?";
inline constexpr std::string_view kStatusError = "Error";

}  // namespace qv
