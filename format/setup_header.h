// The SetupHeader record (type 0x1435): settings shared by every Variant.
#pragma once
#include <cstdint>

namespace ferry::format::setup_header {

// Field offsets from the first byte of the decoded record.
inline constexpr uint32_t kFlags = 0;
inline constexpr uint32_t kBackColorTop = 4;
inline constexpr uint32_t kBackColorBottom = 8;
inline constexpr uint32_t kFrameWidth = 12;
inline constexpr uint32_t kFrameHeight = 16;
inline constexpr uint32_t kOptions = 20;
inline constexpr uint32_t kFont = 24;  // LOGFONTA, 60 bytes
inline constexpr uint32_t kFontSize = 60;
inline constexpr uint32_t kButtonBarColor = 84;
inline constexpr uint32_t kButtonBarHeight = 88;
inline constexpr uint32_t kButtonBarControlCount = 92;
inline constexpr uint32_t kButtonBarControls = 96;
inline constexpr uint32_t kInstalledKeyRoot = 100;
inline constexpr uint32_t kInstalledKeyPath = 104;
inline constexpr uint32_t kRequiredFile = 108;
inline constexpr uint32_t kDownloadLocation = 112;
// u16: the ANSI code page of the Package's texts when it is not 1252 (0: 1252), 65001
// with kUtf8Texts. What installers read is the kUtf8Texts option; this is for tools.
inline constexpr uint32_t kTextCodePage = 116;
inline constexpr uint32_t kReserved = 118;  // 8 bytes
inline constexpr uint32_t kPageLayouts = 126;  // 13 x u32
inline constexpr uint32_t kPageKindCount = 13;
inline constexpr uint32_t kMinSize = 178;  // the data area starts here

// Flags bits.
inline constexpr uint32_t kUninstallOtherVariants = 0x1;
inline constexpr uint32_t kFullScreen = 0x2;
inline constexpr uint32_t kGradient = 0x4;
inline constexpr uint32_t kMaximized = 0x8;
inline constexpr uint32_t kOverlappedWindow = 0x10;
inline constexpr uint32_t kStretchPicture = 0x20;
inline constexpr uint32_t kTilePicture = 0x40;
inline constexpr uint32_t kCenterHorizontally = 0x100;
inline constexpr uint32_t kAlignRight = 0x200;
inline constexpr uint32_t kCenterVertically = 0x1000;
inline constexpr uint32_t kAlignBottom = 0x2000;
inline constexpr uint32_t kSilent = 0x4000;

// Options bits.
inline constexpr uint32_t kButtonBarSeparator = 0x1;
inline constexpr uint32_t kKeepVisualStyles = 0x2;
// Install scope: neither bit installs for all users (the installer asks for administrator
// rights); kScopeUser installs for the current user alone, with no rights; kScopeAsk lets
// the user choose before the first page, and a silent run takes kAskDefaultAllUsers
// unless a switch says otherwise.
inline constexpr uint32_t kScopeUser = 0x4;
inline constexpr uint32_t kScopeAsk = 0x8;
inline constexpr uint32_t kAskDefaultAllUsers = 0x10;
// The product's architecture: neither bit for a 32-bit (x86) product, which installs as
// every earlier Package did. kArchX64 installs an x64 product where 64-bit Windows keeps
// 64-bit programs (Program Files, the 64-bit registry view and system folder), on x64
// Windows and on Arm64 Windows that runs x64 programs unless kArchX64Only; kArchArm64
// the same for an Arm64 product, on Arm64 Windows alone. Other systems refuse the
// Package before anything is written.
inline constexpr uint32_t kArchX64 = 0x20;
inline constexpr uint32_t kArchArm64 = 0x40;
inline constexpr uint32_t kArchX64Only = 0x80;
inline constexpr uint32_t kArchMask = kArchX64 | kArchArm64 | kArchX64Only;
// Every text and name of the Package is UTF-8 (without it: the ANSI code page the
// Package was built for). The installer program in front asks Windows for code page
// 65001 in its application manifest, and refuses to run where it does not get it.
inline constexpr uint32_t kUtf8Texts = 0x100;

}  // namespace ferry::format::setup_header
