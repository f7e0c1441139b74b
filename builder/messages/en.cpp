// English, the modern wording: short, plain sentences in the words of today's Windows
// ("folder", "Cancel", "Install", "Finish").
#include "builder/messages/text_set.h"

namespace ferry::builder::messages {

const TextSet& English() {
  static const TextSet kSet{
      "en",
      0x0409,
      "English",
      {{
          // 0 Welcome: name, subtitle, then the texts of the page's controls.
          {"Welcome", "Welcome to the @ Setup Wizard",
           "<b><fontsize=12>Welcome to the @ Setup Wizard</font></b>",
           "This wizard will install @ on your computer.",
           "We recommend that you close all other programs before you continue.",
           "Click Next to continue, or Cancel to exit Setup."},
          // 1 Information: 1.2 is the information text itself; a non-empty 1.3 becomes
          // the Next button's caption.
          {"Information", "Please read the following important information before continuing.",
           "", ""},
          // 2 License: 2.3 is the licence text itself, 2.4 and 2.5 the two choices.
          {"License Agreement", "Please read the following license agreement.",
           "You must accept the agreement below to install @.", "",
           "I &accept the agreement", "I &do not accept the agreement"},
          // 3 Destination folder, with its disk-space labels 3.6 to 3.8.
          {"Destination Folder", "Where should @ be installed?", "",
           "Setup will install @ into the following folder.",
           "To install into a different folder, type its path or browse for it.",
           "Click Next to continue.", "Space required:", "Space available:", "%d MB"},
          // 4 Ready to install: 4.3 is formatted with the install folder.
          {"Ready to Install", "Setup is ready to install @ on your computer.",
           "Setup now has everything it needs to install @.", "@ will be installed into %s.",
           "Click Back to review or change any settings.",
           "Click Install to start the installation."},
          // 5 Installing: the file label, the texts while installing and while downloading.
          {"Installing", "Please wait while Setup installs @ on your computer.", "File:",
           "Installing @...", "Downloading files...",
           "Please wait while Setup downloads the files of @."},
          // 6 End: 6.5 is formatted with the reason of a failure; 6.9 left empty asks for
          // no restart after a successful installation.
          {"Completed", "Setup has finished installing @.",
           "<b><fontsize=12>@ is installed</font></b>\n\n"
           "Setup has finished installing @ on your computer. Click Finish to close Setup.",
           "Click View to read the notes about @.", "Select the box below to start @ now.",
           "@ could not be installed completely:\n\n%s\n\n"
           "Please correct the problem and run Setup again.",
           "&View", "&Launch @",
           "Windows must be restarted to finish installing @. Click Restart to restart now, "
           "or Cancel to restart later.",
           ""},
          // 7 General messages.
          {"@ Setup",
           "Select a folder",
           "Folder name:",
           "Drives",
           "Checking...",
           "This folder cannot be used. Please choose another one.",
           "The folder does not exist. Do you want to create it?",
           "Some of the files to be replaced are read-only. Do you want to replace them anyway?",
           "Setup cannot install @ for the following reason:",
           "Access to this file was denied:\n%s",
           "This file is in use by another program and cannot be replaced:\n\n%s",
           "There is not enough free space in the destination folder. Do you want to continue "
           "anyway?",
           "There is not enough memory to continue.",
           "Setup is still installing @.\nIf you stop now, @ will not be installed "
           "correctly.\n\nDo you really want to cancel?",
           "Setup is not finished. Do you want to exit?",
           "Setup did not finish installing @.",
           "Cannot open this file:\n%s",
           "Cannot create this file:\n%s",
           "This file is damaged or cannot be read:\n%s",
           "Cannot write to this file:\n%s",
           "The disk is full.",
           "This file failed its integrity check and cannot be installed:\n%s",
           "Access to this file was denied:\n%s",
           "updated",
           "removed",
           "installed",
           "cannot remove, access denied",
           "cannot replace, access denied",
           "Please insert disk %d.",
           "%s\n\nA newer version of this file is already installed.\n\n"
           "Do you want to replace it with the older version anyway?",
           "%s\n\nThe installed file is in a different language than the one being "
           "installed.\n\nDo you want to replace it anyway?",
           "The setup file is damaged or incomplete.",
           "The data of this file is damaged:\n%s\n\nDo you want to continue anyway?",
           "Do you want to run %s?",
           "Do you want to open %s?",
           "@ cannot be installed: a file it requires is missing."},
          // 8 Button captions: Back, Next, Cancel (the button bar's), Install (Next on the
          // Ready page), OK, Cancel (while installing), Restart, Finish (the End page).
          {"< &Back", "&Next >", "Cancel", "&Install", "OK", "Cancel", "&Restart", "&Finish"},
          // 9 not read
          {},
          // 10 Version
          {"Version", "Choose the version to install.", "Select the version of @ to install:",
           "Click Next to continue."},
          // 11 The --help box, the run log's line on the End page, the install-scope
          // question and its two choices, the error of a run without the rights it needs.
          {"Usage: setup.exe [options]\n\n"
           "--silent\t\tinstall without the wizard\n"
           "--dir=FOLDER\tinstall into FOLDER\n"
           "--variant=N\tinstall version N (1 is the first)\n"
           "--language=CODE\tshow Setup in this language (en, de, ...)\n"
           "--log=FILE\twrite what is done into FILE\n"
           "--no-restart\tnever restart Windows\n"
           "--restart-exit-code=N\n\t\texit code for a restart (else -2)\n"
           "--cancel-exit-code=N\n\t\texit code for a cancel (else 0)\n"
           "--all-users\tinstall for all users of this computer\n"
           "--current-user\tinstall for you only\n"
           "--help, /?\tshow these options",
           "The log of this installation: %s",
           "Who should @ be installed for?",
           "Install for &all users (requires administrator rights)",
           "Install for &me only",
           "Administrator rights are needed to install @ here. Windows denied access to:\n%s"},
          // 12 Updates over an installed copy: the Welcome and Ready texts of an update
          // (the installed version, then this one), of a repair, the refusal of an older
          // version; the programs that hold files: the question, its two choices, the
          // progress text.
          {"@ %s is installed on this computer. This wizard will update it to version %s.",
           "Setup is ready to update @ from version %s to version %s.",
           "@ %s is already installed on this computer. This wizard will install it again.",
           "A newer version of @ (%s) is already installed on this computer. To install version %s, uninstall the newer version first.",
           "The following programs are using files that Setup must update. Setup can close them now and restart them when the installation is complete.",
           "&Close the programs automatically and restart them afterwards",
           "&Do not close the programs (a restart may be needed)",
           "Closing programs..."},
      }},
      {"@ Uninstall", "Do you want to completely remove @ and all of its components?",
       "Removing @...", "@ was removed from your computer.",
       "@ was removed. Some of its files are in use: restart Windows to finish removing them.",
       "The uninstall information of @ is damaged. Only what could be read was removed; parts "
       "of @ may remain on your computer."},
      "@ needs the %s version of Windows. It cannot be installed on this computer.",
  };
  return kSet;
}

}  // namespace ferry::builder::messages
