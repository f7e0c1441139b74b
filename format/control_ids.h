// The ids of the controls of the button bar, the banner and the default page layouts:
// the builder lays them out (builder/layouts.cpp), the installer finds them by these ids
// (stub/wizard/), and a manifest's [layouts] name them by their numbers. The texts
// they show are MessageIds of the page's own message group (the page kind's).
#pragma once
#include <cstdint>

#include "format/variant_table.h"

namespace ferry::format::control_id {

// The button bar: Back, Next and Exit show MessageIds 8.0, 8.1 and 8.2. Next and Exit
// are the dialog ids IDOK and IDCANCEL, which Enter and Esc press.
inline constexpr uint16_t kBackButton = 1045;
inline constexpr uint16_t kNextButton = 1;
inline constexpr uint16_t kExitButton = 2;

// The banner: the page's title and subtitle, MessageIds kind.0 and kind.1.
inline constexpr uint16_t kBannerTitle = 1046;
inline constexpr uint16_t kBannerSubtitle = 1047;

// Every page: the texts 1000 to 1003 show MessageIds kind.2 to kind.5.
inline constexpr uint16_t kPageText = 1000;
inline constexpr uint16_t kPageTextCount = 4;
inline constexpr uint16_t kPageTextMessage = 2;  // the text index that 1000 shows

// The Licence page: the agree and disagree radio buttons (texts 2.4 and 2.5).
inline constexpr uint16_t kAgree = 1002;
inline constexpr uint16_t kDisagree = 1003;

// The Directory page: the folder field and its browse button, the space needed and
// available, and their labels (texts 3.6 and 3.7).
inline constexpr uint16_t kFolderField = 1004;
inline constexpr uint16_t kBrowseButton = 1005;
inline constexpr uint16_t kSpaceNeeded = 1016;
inline constexpr uint16_t kNeededLabel = 1017;
inline constexpr uint16_t kAvailableLabel = 1018;
inline constexpr uint16_t kSpaceAvailable = 1019;

// The Installing page: the file being written, the progress bar, the percentage, and
// the group box around them.
inline constexpr uint16_t kFileNameText = 1008;
inline constexpr uint16_t kProgressBar = 1009;
inline constexpr uint16_t kPercentText = 1010;
inline constexpr uint16_t kProgressGroup = 1011;

// The End page: the view button and the launch check box (texts 6.6 and 6.7).
inline constexpr uint16_t kViewButton = 1014;
inline constexpr uint16_t kLaunchBox = 1015;

// The Version page: one radio button per Variant.
inline constexpr uint16_t kFirstVersion = 1021;
inline constexpr uint16_t kLastVersion = kFirstVersion + variant_table::kMaxVariants - 1;  // 1036

}  // namespace ferry::format::control_id
