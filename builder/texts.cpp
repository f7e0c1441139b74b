#include "builder/texts.h"

#include <string_view>

#include "builder/messages/text_set.h"
#include "format/markup.h"
#include "format/variant_table.h"

namespace ferry::builder {
namespace {

// "@" stands for the product name.
const std::vector<std::vector<std::string_view>> kDefaults = {
    // 0 Welcome
    {"Welcome", "Welcome to the @ Install program.",
     "<b><fontsize=12>Welcome to the @ Install program</font></b>.",
     "This program allows you to install @ on your hard drive.",
     "It is strongly recommended that before proceeding, you ensure that no other Windows "
     "programs are running.",
     "If you do not wish to install @, click 'Exit' now, otherwise <b><fontsize=10>click "
     "'Next' to continue</font></b>."},
    // 1 Information: 1.2 is the information text itself; a non-empty 1.3 becomes the
    // Next button's caption.
    {"Information", "Please read the information below.", "", ""},
    // 2 License: 2.3 is the licence text itself.
    {"License", "Please read the license agreement below.",
     "Please read the following license agreement carefully.", "",
     "I agree with the above terms and conditions", "I do not agree"},
    // 3 Directory, with its disk-space labels 3.6 to 3.8.
    {"Directory", "Choose the directory where @ will be installed.",
     "", "@ will be installed into the following directory.",
     "To install into another directory, type its name or click '...' to choose it.",
     "<b><fontsize=10>Click 'Next' to continue.</font></b>", "Disk space needed :",
     "Available disk space :", "%d Mb"},
    // 4 Confirmation: 4.3 is formatted with the install folder.
    {"Confirmation", "You are now ready to install @.",
     "The Install program now has enough information to install @.",
     "This program will install @ into %s.",
     "If you want to review or change any settings, click 'Back'.",
     "<b><fontsize=10>Click 'Start' to install @.</font></b>"},
    // 5 Installing
    {"Installing", "Installation in progress, please wait.", "File :",
     "Please wait while the files of @ are installed.", "Downloading files, please wait.",
     "Please wait while the parts of @ are downloaded."},
    // 6 End: 6.5 is formatted with the reason of a failure; 6.9 left empty asks for no
    // restart after a successful installation.
    {"End", "Installation completed.",
     "<b><fontsize=12>@ has been successfully installed.</font></b>",
     "Click 'View' to read the notes about @.", "Check the box below to start @ now.",
     "@ has not been totally installed because of the following reason:\n\n%s\n\n"
     "Please correct the problem and run the Install program again.",
     "View", "Launch @",
     "You need to restart Windows so that all installed options can take effect. Click "
     "'Restart' if you want to restart Windows immediately.",
     ""},
    // 7 General messages
    {"@ Install Program",
     "Please select a directory",
     "Directory name:",
     "Drives",
     "Checking...",
     "Invalid directory.",
     "The destination directory doesn't exist. Do you want it to be created?",
     "One or more files are write-protected. Do you want to overwrite them anyway?",
     "This program cannot install @ because of the following reason:",
     "The access to the following file is denied:\n%s",
     "Cannot install the following file because it's in use:\n\n%s.",
     "There is not enough disk space in the target directory. Do you want to try anyway?",
     "Out of memory!",
     "You are currently in the process of installing components.\nIf you exit now, these "
     "components will not be installed correctly.\n\nAre you sure you want to cancel?",
     "Install has not completed. Are you sure you want to exit?",
     "The Install wizard did not complete the installation successfully.",
     "Cannot open the following file:\n%s",
     "Cannot create the following file:\n%s",
     "File corrupt or unreadable:\n%s",
     "Cannot write to the following file:\n%s",
     "Disk full!",
     "CRC error - cannot install the following file:\n%s",
     "The access to the following file is denied:\n%s",
     "successfully updated",
     "successfully removed",
     "successfully installed",
     "cannot remove, denied access",
     "error - cannot replace, denied access",
     "Please insert disk number %d.",
     "%s\n\nThis file exists and is a more recent version than the file to install.\n\n"
     "Do you want to overwrite the installed version anyway?",
     "%s\n\nThis file exists and is a different language than the file to install.\n\n"
     "Do you want to overwrite the installed version anyway?",
     "This file contains invalid data.",
     "Data error in the following file:\n%s\n\nDo you want to continue anyway?",
     "Do you want to run %s?",
     "Do you want to view %s?",
     "Cannot install this program, a required file is missing."},
    // 8 Button captions
    {"< &Back", "&Next >", "E&xit", "&Start", "OK", "&Cancel", "&Restart"},
    // 9 not read
    {},
    // 10 Version
    {"Version", "Choose the version to install.", "Please select the version to install :",
     "Click 'Next' to continue."},
    // 11 Command-line switches and the run log: 11.0 is the --help box, 11.1 (formatted
    // with the log's path) follows the End page's failure text when the run has a log;
    // 11.2 to 11.4 the install-scope question and its two choices; 11.5 (formatted with
    // the folder or file Windows refused) the error of a run without the rights it needs.
    // (11.6 is UnsupportedSystemText: 64-bit Packages alone carry it.)
    {"Usage: setup.exe [switches]\n\n"
     "--silent\t\tinstall without the wizard\n"
     "--dir=FOLDER\tinstall into FOLDER\n"
     "--variant=N\tinstall version N (1 is the first)\n"
     "--log=FILE\twrite what is done into FILE\n"
     "--no-restart\tnever restart Windows\n"
     "--restart-exit-code=N\n\t\texit code for a restart (else -2)\n"
     "--cancel-exit-code=N\n\t\texit code for a cancel (else 0)\n"
     "--all-users\tinstall for all users of this computer\n"
     "--current-user\tinstall for you only\n"
     "--help, /?\tshow these switches",
     "The log of this installation: %s",
     "Who should @ be installed for?",
     "Install for &all users (requires administrator rights)",
     "Install for &me only",
     "Administrator rights are needed to install @ here. Windows denied access to:\n%s"},
    // 12 Updates over an installed copy and programs that hold files, as the modern
    // set's group 12 (builder/messages/en.cpp).
    {"@ %s is installed on this computer. This wizard will update it to version %s.",
     "Setup is ready to update @ from version %s to version %s.",
     "@ %s is already installed on this computer. This wizard will install it again.",
     "A newer version of @ (%s) is already installed on this computer. To install version %s, uninstall the newer version first.",
     "The following programs are using files that Setup must update. Setup can close them now and restart them when the installation is complete.",
     "&Close the programs automatically and restart them afterwards",
     "&Do not close the programs (a restart may be needed)",
     "Closing programs..."},
};

std::string PutProduct(std::string_view text, const std::string& product) {
  std::string out;
  for (char c : text) {
    if (c == '@') out += product;
    else out += c;
  }
  return out;
}

}  // namespace

namespace {

bool StartsTag(const std::string& text, size_t at) {
  for (const auto& row : format::markup::kTags) {
    std::string_view tag(row.open);
    if (text.size() - at < tag.size()) continue;
    bool same = true;
    for (size_t i = 0; i < tag.size() && same; ++i) {
      char c = text[at + i];
      same = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) == tag[i];
    }
    if (same) return true;
  }
  return false;
}

}  // namespace

std::string EscapeMarkup(const std::string& plain) {
  // Only opening tags need breaking: a closing tag counts only while its row is open.
  std::string out;
  for (size_t i = 0; i < plain.size(); ++i) {
    out += plain[i];
    if (plain[i] == '<' && StartsTag(plain, i)) out += "<i></i>";
  }
  return out;
}

std::string UnsupportedSystemText(const std::string& product, Style style) {
  if (style == Style::kModern) return PutProduct(messages::English().unsupported_system, product);
  return PutProduct("@ needs %s Windows. It cannot be installed on this computer.", product);
}

std::vector<std::string> DefaultMessages(int group, const std::string& product, Style style) {
  std::vector<std::string> texts;
  if (group < 0 || group >= kMessageGroupCount) return texts;
  const std::vector<std::string_view>& table =
      style == Style::kModern ? messages::English().groups[size_t(group)] : kDefaults[size_t(group)];
  for (std::string_view text : table) texts.push_back(PutProduct(text, product));
  return texts;
}

std::array<std::string, 6> DefaultUninstallerTexts(const std::string& product, Style style) {
  if (style == Style::kModern) {
    std::array<std::string, 6> texts;
    for (size_t i = 0; i < texts.size(); ++i)
      texts[i] = PutProduct(messages::English().uninstaller[i], product);
    return texts;
  }
  const std::string& p = product;
  return {
      p + " Uninstall",
      "Do you want to remove " + p + " and all of its components?",
      "Removing " + p + "...",
      p + " was removed from your computer.",
      p + " was removed. Some of its files are in use: restart Windows to finish removing them.",
      "The uninstall information of " + p + " is damaged. Only what could be read was "
      "removed; parts of " + p + " may be left on your computer.",
  };
}

size_t MessageLimit(int group, int index) {
  namespace vt = format::variant_table;
  if (group < 0) return 0;
  // The program title (7.0) and the page names (text 0 of each page's group) are joined
  // into one 1024-byte window title.
  bool general = uint32_t(group) == vt::kGroupGeneral;
  if (index == 0 && (general || vt::IsPageKind(uint32_t(group)))) return 500;
  // Every general message, the confirmation text 4.3 and the failure text 6.5.
  if (general || (group == vt::kPageConfirmation && index == 3) || (group == vt::kPageEnd && index == 5) ||
      (group == vt::kGroupAutomation && (index == 1 || index == 5 || index == 6)) ||
      uint32_t(group) == vt::kGroupUpdate)
    return 1023;
  return 0;
}

}  // namespace ferry::builder
