// German, in the words of German Windows ("Ordner", "Weiter", "Abbrechen", "Fertig
// stellen") and the formal "Sie".
#include "builder/messages/text_set.h"

namespace ferry::builder::messages {

// Returns one shared set of German texts, built at the first call and kept until the program ends.
// C++ makes the initialisation of a local static happen once even when several threads arrive
// together. The texts are not filled in here for a product: @, %s and %d are still in them, so
// whoever shows a text has to replace these first.
const TextSet& German() {
  // Texts are found by position alone, counted from 0 in each group: the slot 7.31 is the one
  // about a damaged or incomplete setup file. An empty string therefore holds a place, as 2.3
  // does, where ReadVariant puts the licence text, and {} does the same for group 9. Adjacent
  // literals join into one text, so a lost comma merges two entries and moves up those after it.
  // Keep the number, type and order of %s and %d: 12.0 takes the installed version first and the
  // new one second. The six removal texts follow the order of kTextKeys.
  static const TextSet kSet{
      "de",
      0x0407,
      "Deutsch",
      {{
          // 0 Welcome
          {"Willkommen", "Willkommen beim Setup-Assistenten für @",
           "<b><fontsize=12>Willkommen beim Setup-Assistenten für @</font></b>",
           "Dieser Assistent installiert @ auf Ihrem Computer.",
           "Es wird empfohlen, alle anderen Programme zu schließen, bevor Sie fortfahren.",
           "Klicken Sie auf Weiter, um fortzufahren, oder auf Abbrechen, um Setup zu beenden."},
          // 1 Information
          {"Informationen", "Bitte lesen Sie die folgenden wichtigen Informationen, bevor Sie fortfahren.",
           "", ""},
          // 2 License
          {"Lizenzvertrag", "Bitte lesen Sie den folgenden Lizenzvertrag.",
           "Sie müssen den folgenden Vertrag annehmen, um @ zu installieren.",
           "", "Ich &akzeptiere den Vertrag", "Ich akzeptiere den Vertrag &nicht"},
          // 3 Destination folder
          {"Zielordner", "Wo soll @ installiert werden?", "",
           "Setup installiert @ in den folgenden Ordner.",
           "Um in einen anderen Ordner zu installieren, geben Sie dessen Pfad ein oder wählen Sie "
           "ihn aus.",
           "Klicken Sie auf Weiter, um fortzufahren.", "Benötigter Speicherplatz:",
           "Verfügbarer Speicherplatz:", "%d MB"},
          // 4 Ready to install
          {"Bereit zur Installation", "Setup ist bereit, @ auf Ihrem Computer zu installieren.",
           "Setup hat jetzt alle Angaben, die für die Installation von @ nötig sind.",
           "@ wird in %s installiert.",
           "Klicken Sie auf Zurück, um Einstellungen zu überprüfen oder zu ändern.",
           "Klicken Sie auf Installieren, um die Installation zu starten."},
          // 5 Installing
          {"Wird installiert", "Bitte warten Sie, während Setup @ auf Ihrem Computer installiert.",
           "Datei:", "@ wird installiert...", "Dateien werden heruntergeladen...",
           "Bitte warten Sie, während Setup die Dateien von @ herunterlädt."},
          // 6 End
          {"Abgeschlossen", "Setup hat die Installation von @ abgeschlossen.",
           "<b><fontsize=12>@ ist installiert</font></b>"
           "\n\nSetup hat die Installation von @ auf Ihrem Computer abgeschlossen. Klicken Sie auf Fertig stellen, um Setup zu beenden.",
           "Klicken Sie auf Anzeigen, um die Hinweise zu @ zu lesen.",
           "Aktivieren Sie das Kontrollkästchen unten, um @ jetzt zu starten.",
           "@ konnte nicht vollständig installiert werden:\n\n%s\n\n"
           "Bitte beheben Sie das Problem und führen Sie Setup erneut aus.",
           "&Anzeigen", "@ &starten",
           "Windows muss neu gestartet werden, um die Installation von @ abzuschließen. Klicken Sie "
           "auf Neu starten, um jetzt neu zu starten, oder auf Abbrechen, um später neu zu starten.",
           ""},
          // 7 General messages
          {"@ Setup",
           "Ordner auswählen",
           "Ordnername:",
           "Laufwerke",
           "Wird überprüft...",
           "Dieser Ordner kann nicht verwendet werden. Bitte wählen Sie einen anderen.",
           "Der Ordner existiert nicht. Möchten Sie ihn erstellen?",
           "Einige der zu ersetzenden Dateien sind schreibgeschützt. Möchten Sie sie trotzdem "
           "ersetzen?",
           "Setup kann @ aus folgendem Grund nicht installieren:",
           "Der Zugriff auf diese Datei wurde verweigert:\n%s",
           "Diese Datei wird von einem anderen Programm verwendet und kann nicht ersetzt werden:\n\n%s",
           "Im Zielordner ist nicht genügend Speicherplatz frei. Möchten Sie trotzdem fortfahren?",
           "Es ist nicht genügend Arbeitsspeicher vorhanden, um fortzufahren.",
           "Setup installiert @ noch.\nWenn Sie jetzt abbrechen, wird @ nicht vollständig "
           "installiert.\n\nMöchten Sie wirklich abbrechen?",
           "Setup ist nicht abgeschlossen. Möchten Sie Setup beenden?",
           "Setup hat die Installation von @ nicht abgeschlossen.",
           "Diese Datei kann nicht geöffnet werden:\n%s",
           "Diese Datei kann nicht erstellt werden:\n%s",
           "Diese Datei ist beschädigt oder kann nicht gelesen werden:\n%s",
           "In diese Datei kann nicht geschrieben werden:\n%s",
           "Der Datenträger ist voll.",
           "Diese Datei hat die Integritätsprüfung nicht bestanden und kann nicht installiert "
           "werden:\n%s",
           "Der Zugriff auf diese Datei wurde verweigert:\n%s",
           "aktualisiert",
           "entfernt",
           "installiert",
           "kann nicht entfernt werden, Zugriff verweigert",
           "kann nicht ersetzt werden, Zugriff verweigert",
           "Bitte legen Sie Datenträger %d ein.",
           "%s\n\nEine neuere Version dieser Datei ist bereits installiert.\n\n"
           "Möchten Sie sie trotzdem durch die ältere Version ersetzen?",
           "%s\n\nDie installierte Datei hat eine andere Sprache als die Datei, die installiert "
           "wird.\n\nMöchten Sie sie trotzdem ersetzen?",
           "Die Setup-Datei ist beschädigt oder unvollständig.",
           "Die Daten dieser Datei sind beschädigt:\n%s\n\nMöchten Sie trotzdem fortfahren?",
           "Möchten Sie %s ausführen?",
           "Möchten Sie %s öffnen?",
           "@ kann nicht installiert werden: Eine benötigte Datei fehlt."},
          // 8 Button captions
          {"< &Zurück", "&Weiter >", "Abbrechen", "&Installieren", "OK", "Abbrechen",
           "&Neu starten", "&Fertig stellen"},
          // 9 not read
          {},
          // 10 Version
          {"Version", "Wählen Sie die zu installierende Version.",
           "Wählen Sie die Version von @, die installiert werden soll:",
           "Klicken Sie auf Weiter, um fortzufahren."},
          // 11 The --help box, the run log, the install scope, missing rights
          {"Aufruf: setup.exe [Optionen]\n\n"
           "--silent\t\tohne den Assistenten installieren\n"
           "--dir=FOLDER\tin den Ordner FOLDER installieren\n"
           "--variant=N\tVersion N installieren (1 ist die erste)\n"
           "--language=CODE\tSetup in dieser Sprache zeigen (en, de, ...)\n"
           "--log=FILE\tdie Schritte in die Datei FILE schreiben\n"
           "--no-restart\tWindows nie neu starten\n"
           "--restart-exit-code=N\n\t\tExitcode bei Neustart (sonst -2)\n"
           "--cancel-exit-code=N\n\t\tExitcode bei Abbruch (sonst 0)\n"
           "--all-users\tfür alle Benutzer dieses Computers installieren\n"
           "--current-user\tnur für Sie installieren\n"
           "--allow-downgrade\n"
           "\t\tüber eine neuere installierte Version installieren\n"
           "--close-applications\n"
           "\t\tProgramme schließen, die die Dateien verwenden (Standard)\n"
           "--no-close-applications\n"
           "\t\tProgramme weiterlaufen lassen (evtl. ist ein Neustart nötig)\n"
           "--force-close-applications\n"
           "\t\tProgramme beenden, die sich nicht schließen lassen\n"
           "--help, /?\tdiese Optionen anzeigen",
           "Das Protokoll dieser Installation: %s",
           "Für wen soll @ installiert werden?",
           "Für &alle Benutzer installieren (erfordert Administratorrechte)",
           "Nur für &mich installieren",
           "Für die Installation von @ an diesem Ort sind Administratorrechte nötig. Windows hat "
           "den Zugriff verweigert auf:\n%s"},
          // 12 Updates: the Welcome and Ready texts of an update or a repair, the refusal
          // of an older version, and the question about the programs that hold files.
          {"@ %s ist auf diesem Computer installiert. Dieser Assistent aktualisiert die "
            "Installation auf Version %s.",
           "Setup ist bereit, @ von Version %s auf Version %s zu aktualisieren.",
           "@ %s ist bereits auf diesem Computer installiert. Dieser Assistent führt die "
           "Installation erneut durch.",
           "Auf diesem Computer ist bereits eine neuere Version von @ (%s) installiert. Um "
           "Version %s zu installieren, deinstallieren Sie zuerst die neuere Version.",
           "Die folgenden Programme verwenden Dateien, die Setup aktualisieren muss. Setup kann "
           "die Programme jetzt schließen und nach Abschluss der Installation neu starten.",
           "Programme automatisch &schließen und danach neu starten",
           "Programme &nicht schließen (evtl. ist ein Neustart erforderlich)",
           "Programme werden geschlossen..."},
      }},
      {"Deinstallation von @", "Möchten Sie @ und alle zugehörigen Komponenten vollständig entfernen?",
       "@ wird entfernt...", "@ wurde von Ihrem Computer entfernt.",
       "@ wurde entfernt. Einige Dateien werden noch verwendet: Starten Sie Windows neu, um sie "
       "vollständig zu entfernen.",
       "Die Deinstallationsdaten von @ sind beschädigt. Nur was gelesen werden konnte, wurde "
       "entfernt; Teile von @ können auf Ihrem Computer verbleiben."},
      "@ erfordert Windows %s und kann auf diesem Computer nicht installiert werden.",
  };
  // Hands out a reference, which stays good after the return because kSet is static; as a plain
  // local it would dangle. Later calls give the same object, and it is const, so a variant's own
  // wording goes into its overrides and not into this set.
  return kSet;
}

}  // namespace ferry::builder::messages
