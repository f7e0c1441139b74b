// The VariantTable record (type 0x143E): one Variant's settings, page sequence and
// its 13 message groups.
#pragma once
#include <cstddef>
#include <cstdint>

namespace ferry::format::variant_table {

inline constexpr uint32_t kVariantFlags = 0;
inline constexpr uint32_t kVariantFlags2 = 4;
inline constexpr uint32_t kProductName = 12;
inline constexpr uint32_t kVariantName = 24;
inline constexpr uint32_t kDefaultFolder = 32;
inline constexpr uint32_t kFolderKeyRoot = 40;  // a root key code (format/registry_view.h)
inline constexpr uint32_t kFolderKeyPath = 44;
inline constexpr uint32_t kFolderValueName = 48;
inline constexpr uint32_t kFolderIniFile = 56;
inline constexpr uint32_t kFolderIniSection = 60;
inline constexpr uint32_t kFolderIniKey = 64;
inline constexpr uint32_t kPageSequence = 68;  // u8[15], ended by 255
inline constexpr uint32_t kPageSequenceSize = 15;
inline constexpr uint32_t kMessageGroups = 86;  // 13 x u32 offsets
inline constexpr uint32_t kGroupCount = 13;
inline constexpr uint32_t kMinSize = 138;  // the data area starts here

// The offset fields that hold texts, in record order.
inline constexpr uint32_t kTextFields[] = {kProductName,    kVariantName,     kDefaultFolder,
                                           kFolderKeyPath,  kFolderValueName, kFolderIniFile,
                                           kFolderIniSection, kFolderIniKey};

inline constexpr uint8_t kPageSequenceEnd = 255;
inline constexpr uint32_t kMaxVariants = 16;

// VariantFlags bits.
inline constexpr uint32_t kQuickSpaceCheck = 0x1;
inline constexpr uint32_t kFolderChangeable = 0x2;
inline constexpr uint32_t kRememberFolderInRegistry = 0x4;
inline constexpr uint32_t kRememberFolderInIni = 0x8;
inline constexpr uint32_t kAppendUninstallLog = 0x10;
inline constexpr uint32_t kRegisterUninstall = 0x20;
inline constexpr uint32_t kShowViewButton = 0x40;
inline constexpr uint32_t kShowLaunchOption = 0x80;

// VariantFlags2 bits.
inline constexpr uint32_t kInstallBeforeEnd = 0x20;
inline constexpr uint32_t kPageNameInTitle = 0x20000000;

// Page kinds: the bytes of a page sequence.
enum PageKind : uint8_t {
  kPageWelcome = 0,
  kPageInformation = 1,
  kPageLicense = 2,
  kPageDirectory = 3,
  kPageConfirmation = 4,
  kPageInstalling = 5,
  kPageEnd = 6,
  kPageVersion = 10,
};
// True for the page kinds that have a page (0 to 6 and 10).
constexpr bool IsPageKind(uint32_t kind) { return kind <= kPageEnd || kind == kPageVersion; }

// Message groups.
inline constexpr uint32_t kGroupProgress = 5;
inline constexpr uint32_t kGroupGeneral = 7;
inline constexpr uint32_t kGroupButtons = 8;
// Texts of the command-line switches and the run log (Ferry's own use of group 11).
inline constexpr uint32_t kGroupAutomation = 11;
// Texts of updates over an installed version and of programs that hold files (group 12).
inline constexpr uint32_t kGroupUpdate = 12;

// MessageId g.i: text i of message group g of the current Variant.
struct MessageId {
  uint32_t group;
  uint32_t index;
};

// The MessageIds the installer shows by name.
namespace message {
inline constexpr MessageId kNone{kGroupGeneral, 0xFFFFFFFF};        // never has a text
inline constexpr MessageId kCaption{kGroupGeneral, 0};              // every message box
inline constexpr MessageId kBrowseTitle{kGroupGeneral, 1};          // the folder browser
inline constexpr MessageId kChecking{kGroupGeneral, 4};
inline constexpr MessageId kInvalidFolder{kGroupGeneral, 5};
inline constexpr MessageId kCreateFolder{kGroupGeneral, 6};         // yes/no
inline constexpr MessageId kOverwriteReadOnly{kGroupGeneral, 7};    // yes/no
inline constexpr MessageId kFileInUse{kGroupGeneral, 10};           // "%s": the file
inline constexpr MessageId kNotEnoughSpace{kGroupGeneral, 11};      // yes/no
inline constexpr MessageId kOutOfMemory{kGroupGeneral, 12};
inline constexpr MessageId kCancelQuestion{kGroupGeneral, 13};      // yes/no, installing
inline constexpr MessageId kGiveUpDisk{kGroupGeneral, 13};          // yes/no
inline constexpr MessageId kQuitQuestion{kGroupGeneral, 14};        // yes/no, on Exit
inline constexpr MessageId kQuitInformation{kGroupGeneral, 15};     // after a Yes to it
inline constexpr MessageId kCannotOpen{kGroupGeneral, 16};          // "%s": the file
inline constexpr MessageId kCannotCreate{kGroupGeneral, 17};        // "%s": the file
inline constexpr MessageId kFileCorrupt{kGroupGeneral, 18};         // "%s": the file
inline constexpr MessageId kCannotWrite{kGroupGeneral, 19};         // "%s": the file
inline constexpr MessageId kDiskFull{kGroupGeneral, 20};
inline constexpr MessageId kChecksumError{kGroupGeneral, 21};       // "%s": the file
inline constexpr MessageId kInsertDisk{kGroupGeneral, 28};          // "%d": the disk number
inline constexpr MessageId kOverwriteNewer{kGroupGeneral, 29};      // "%s": the file
inline constexpr MessageId kOverwriteLanguage{kGroupGeneral, 30};   // "%s": the file
inline constexpr MessageId kIncompletePackage{kGroupGeneral, 31};
inline constexpr MessageId kInvalidData{kGroupGeneral, 31};
inline constexpr MessageId kRequiredFileMissing{kGroupGeneral, 35};
inline constexpr MessageId kRunQuestion{kGroupGeneral, 33};         // "%s": the program's name
inline constexpr MessageId kViewQuestion{kGroupGeneral, 34};        // "%s": the document's name
inline constexpr MessageId kKeepDamagedFile{kGroupGeneral, 32};     // "%s": the file
inline constexpr MessageId kProgressFileName{kGroupProgress, 2};   // empty: no file names
inline constexpr MessageId kSwitchHelp{kGroupAutomation, 0};       // the --help box
inline constexpr MessageId kLogNamed{kGroupAutomation, 1};         // "%s": the run log
inline constexpr MessageId kScopeQuestion{kGroupAutomation, 2};    // before the first page
inline constexpr MessageId kScopeAllUsers{kGroupAutomation, 3};    // its two choices
inline constexpr MessageId kScopeCurrentUser{kGroupAutomation, 4};
inline constexpr MessageId kNeedsAdministrator{kGroupAutomation, 5};  // "%s": what was denied
// "%s": the Windows the product needs ("x64", "Arm64")
inline constexpr MessageId kUnsupportedSystem{kGroupAutomation, 6};
// "%s %s": the installed version, this Package's version (Welcome page of an update)
inline constexpr MessageId kUpdateWelcome{kGroupUpdate, 0};
inline constexpr MessageId kUpdateReady{kGroupUpdate, 1};       // "%s %s" as above, Ready page
inline constexpr MessageId kRepairWelcome{kGroupUpdate, 2};     // "%s": the installed version
inline constexpr MessageId kNewerInstalled{kGroupUpdate, 3};    // "%s %s": installed, this one
inline constexpr MessageId kProgramsHoldFiles{kGroupUpdate, 4}; // the close-programs question
inline constexpr MessageId kCloseProgramsChoice{kGroupUpdate, 5};  // its two choices
inline constexpr MessageId kKeepProgramsChoice{kGroupUpdate, 6};
inline constexpr MessageId kClosingPrograms{kGroupUpdate, 7};   // while they close
}  // namespace message

// Text i of the message group at `group_offset` inside a record of `size` bytes.
// The index is compared as an unsigned 16-bit number with the group's count. Returns
// nullptr when the group is absent (offset 0), the index is not below the count, or
// the group's texts run outside the record.
const char* GroupText(const uint8_t* record, size_t size, uint32_t group_offset, uint32_t index);

// True when the group at `group_offset` lies inside the record: its count and every
// one of its texts, each ended by a NUL.
bool GroupInside(const uint8_t* record, size_t size, uint32_t group_offset);

}  // namespace ferry::format::variant_table
