// Polish, in the words of Polish Windows ("folder", "Dalej", "Anuluj", "Zakończ"). The
// product name follows "program", which keeps it undeclined in every sentence.
#include "builder/messages/text_set.h"

namespace ferry::builder::messages {

// Returns the Polish texts of the installer and uninstaller, held in a single constant table that
// is initialised no later than the first call. Polish nouns change their endings with their role
// in the sentence, so the word before a mark carries the grammar: "program @" turns into "programu
// @" while @ stays as it is. The path on the ready page gets the same treatment with "w folderze
// %s", and version numbers follow "wersji". A new sentence should be built the same way, or an
// inserted name would need an ending that no template can give it.
const TextSet& Polish() {
  // Equal texts are not spare copies. In group 7 the "Odmowa dostępu do tego pliku" message stands
  // at places 9 and 22, counted from 0, and in group 8 "Anuluj" stands at 2 and 5; each place is
  // an entry of its own. Dropping the one at 22 would move "Włóż dysk %d." from 28 to 27, where a
  // text without any mark belongs, and the texts after it would be off by one as well. The letter
  // after & is the access key, so choices offered together need different ones: A and N for the
  // licence, W and M for the scope.
  static const TextSet kSet{
      "pl",
      0x0415,
      "Polski",
      {{
          // 0 Welcome
          {"Witamy", "Witamy w Kreatorze instalacji programu @",
           "<b><fontsize=12>Witamy w Kreatorze instalacji programu @</font></b>",
           "Ten kreator zainstaluje program @ na tym komputerze.",
           "Przed kontynuowaniem zalecane jest zamknięcie wszystkich innych programów.",
           "Kliknij przycisk Dalej, aby kontynuować, lub Anuluj, aby zakończyć instalację."},
          // 1 Information
          {"Informacje", "Przed kontynuowaniem przeczytaj poniższe ważne informacje.", "", ""},
          // 2 License
          {"Umowa licencyjna", "Przeczytaj poniższą umowę licencyjną.",
           "Aby zainstalować program @, musisz zaakceptować poniższą umowę.",
           "", "&Akceptuję warunki umowy", "&Nie akceptuję warunków umowy"},
          // 3 Destination folder
          {"Folder docelowy", "Gdzie ma zostać zainstalowany program @?", "",
           "Instalator zainstaluje program @ w następującym folderze.",
           "Aby zainstalować w innym folderze, wpisz jego ścieżkę lub wyszukaj go.",
           "Kliknij przycisk Dalej, aby kontynuować.", "Wymagane miejsce:", "Dostępne miejsce:",
           "%d MB"},
          // 4 Ready to install
          {"Gotowy do instalacji",
           "Instalator jest gotowy do zainstalowania programu @ na tym komputerze.",
           "Instalator ma już wszystko, czego potrzebuje do zainstalowania programu @.",
           "Program @ zostanie zainstalowany w folderze %s.",
           "Kliknij przycisk Wstecz, aby przejrzeć lub zmienić ustawienia.",
           "Kliknij przycisk Zainstaluj, aby rozpocząć instalację."},
          // 5 Installing
          {"Instalowanie", "Poczekaj, aż instalator zainstaluje program @ na tym komputerze.",
           "Plik:", "Instalowanie programu @...", "Pobieranie plików...",
           "Poczekaj, aż instalator pobierze pliki programu @."},
          // 6 End
          {"Zakończono", "Instalator zakończył instalowanie programu @.",
           "<b><fontsize=12>Program @ został zainstalowany</font></b>"
           "\n\nInstalator zakończył instalowanie programu @ na tym komputerze. Kliknij przycisk Zakończ, aby zamknąć instalatora.",
           "Kliknij przycisk Pokaż, aby przeczytać uwagi dotyczące programu @.",
           "Zaznacz poniższe pole wyboru, aby teraz uruchomić program @.",
           "Nie można całkowicie zainstalować programu @:\n\n%s\n\n"
           "Rozwiąż problem i uruchom instalator ponownie.",
           "&Pokaż", "&Uruchom program @",
           "Aby zakończyć instalowanie programu @, należy ponownie uruchomić system Windows. "
           "Kliknij przycisk Uruchom ponownie, aby zrobić to teraz, lub Anuluj, aby zrobić to "
           "później.",
           ""},
          // 7 General messages
          {"Instalator programu @",
           "Wybierz folder",
           "Nazwa folderu:",
           "Dyski",
           "Sprawdzanie...",
           "Nie można użyć tego folderu. Wybierz inny.",
           "Folder nie istnieje. Czy chcesz go utworzyć?",
           "Niektóre z zastępowanych plików są tylko do odczytu. Czy mimo to chcesz je zastąpić?",
           "Instalator nie może zainstalować programu @ z następującej przyczyny:",
           "Odmowa dostępu do tego pliku:\n%s",
           "Ten plik jest używany przez inny program i nie można go zastąpić:\n\n%s",
           "W folderze docelowym jest za mało wolnego miejsca. Czy mimo to chcesz kontynuować?",
           "Za mało pamięci, aby kontynuować.",
           "Instalator nadal instaluje program @.\nJeśli przerwiesz teraz, program @ nie zostanie "
           "poprawnie zainstalowany.\n\nCzy na pewno chcesz anulować?",
           "Instalacja nie została ukończona. Czy chcesz zakończyć?",
           "Instalator nie ukończył instalowania programu @.",
           "Nie można otworzyć tego pliku:\n%s",
           "Nie można utworzyć tego pliku:\n%s",
           "Ten plik jest uszkodzony lub nie można go odczytać:\n%s",
           "Nie można zapisać do tego pliku:\n%s",
           "Dysk jest pełny.",
           "Ten plik nie przeszedł kontroli integralności i nie może zostać zainstalowany:\n%s",
           "Odmowa dostępu do tego pliku:\n%s",
           "zaktualizowano",
           "usunięto",
           "zainstalowano",
           "nie można usunąć, odmowa dostępu",
           "nie można zastąpić, odmowa dostępu",
           "Włóż dysk %d.",
           "%s\n\nNowsza wersja tego pliku jest już zainstalowana.\n\n"
           "Czy mimo to chcesz zastąpić ją starszą wersją?",
           "%s\n\nZainstalowany plik jest w innym języku niż plik instalowany.\n\n"
           "Czy mimo to chcesz go zastąpić?",
           "Plik instalacyjny jest uszkodzony lub niekompletny.",
           "Dane tego pliku są uszkodzone:\n%s\n\nCzy mimo to chcesz kontynuować?",
           "Czy chcesz uruchomić %s?",
           "Czy chcesz otworzyć %s?",
           "Nie można zainstalować programu @: brak wymaganego pliku."},
          // 8 Button captions
          {"< &Wstecz", "&Dalej >", "Anuluj", "&Zainstaluj", "OK", "Anuluj", "&Uruchom ponownie",
           "&Zakończ"},
          // 9 not read
          {},
          // 10 Version
          {"Wersja", "Wybierz wersję do zainstalowania.",
           "Wybierz wersję programu @ do zainstalowania:",
           "Kliknij przycisk Dalej, aby kontynuować."},
          // 11 The --help box, the run log, the install scope, missing rights
          {"Użycie: setup.exe [opcje]\n\n"
           "--silent\t\tinstalacja bez kreatora\n"
           "--dir=FOLDER\tinstalacja w folderze FOLDER\n"
           "--variant=N\tinstalacja wersji N (1 to pierwsza)\n"
           "--language=CODE\tinstalator w tym języku (en, de, ...)\n"
           "--log=FILE\tzapis przebiegu instalacji do pliku FILE\n"
           "--no-restart\tbez ponownego uruchamiania systemu Windows\n"
           "--restart-exit-code=N\n\t\tkod wyjścia przy ponownym uruchomieniu (domyślnie -2)\n"
           "--cancel-exit-code=N\n\t\tkod wyjścia przy anulowaniu (domyślnie 0)\n"
           "--all-users\tinstalacja dla wszystkich użytkowników komputera\n"
           "--current-user\tinstalacja tylko dla Ciebie\n"
           "--allow-downgrade\n"
           "\t\tinstalacja na nowszej zainstalowanej wersji\n"
           "--close-applications\n"
           "\t\tzamknięcie programów używających plików (domyślnie)\n"
           "--no-close-applications\n"
           "\t\tpozostawienie ich uruchomionych (może być wymagany restart)\n"
           "--force-close-applications\n"
           "\t\tzakończenie programów, które nie zamykają się na żądanie\n"
           "--help, /?\twyświetlenie tych opcji",
           "Dziennik tej instalacji: %s",
           "Dla kogo ma zostać zainstalowany program @?",
           "Zainstaluj dla &wszystkich użytkowników (wymaga uprawnień administratora)",
           "Zainstaluj tylko dla &mnie",
           "Do zainstalowania programu @ w tym miejscu potrzebne są uprawnienia administratora. "
           "System Windows odmówił dostępu do:\n%s"},
          // 12 Updates: the Welcome and Ready texts of an update or a repair, the refusal
          // of an older version, and the question about the programs that hold files.
          {"Program @ %s jest zainstalowany na tym komputerze. Ten kreator zaktualizuje go do "
            "wersji %s.",
           "Instalator jest gotowy do aktualizacji programu @ z wersji %s do wersji %s.",
           "Program @ %s jest już zainstalowany na tym komputerze. Ten kreator zainstaluje go "
           "ponownie.",
           "Na tym komputerze jest już zainstalowana nowsza wersja programu @ (%s). Aby "
           "zainstalować wersję %s, najpierw odinstaluj nowszą wersję.",
           "Następujące programy używają plików, które Instalator musi zaktualizować. Instalator "
           "może je teraz zamknąć i uruchomić ponownie po zakończeniu instalacji.",
           "Automatycznie &zamknij programy i uruchom je ponownie później",
           "&Nie zamykaj programów (może być wymagane ponowne uruchomienie)",
           "Zamykanie programów..."},
      }},
      {"Dezinstalacja programu @",
       "Czy chcesz całkowicie usunąć program @ i wszystkie jego składniki?",
       "Usuwanie programu @...", "Program @ został usunięty z tego komputera.",
       "Program @ został usunięty. Niektóre jego pliki są w użyciu: uruchom ponownie system "
       "Windows, aby dokończyć ich usuwanie.",
       "Informacje o dezinstalacji programu @ są uszkodzone. Usunięto tylko to, co udało się "
       "odczytać; części programu @ mogą pozostać na tym komputerze."},
      "Program @ wymaga systemu Windows %s. Nie można go zainstalować na tym komputerze.",
  };
  // Handing out the table as const keeps the templates whole between uses. With a product called
  // Demo and an installed version 1.2, "Program @ %s jest już zainstalowany" has to come out as
  // "Program Demo 1.2 jest już zainstalowany", and that result belongs in a string of the caller's
  // own. If it were written back into the table, a later use would find no marks left to fill. The
  // reference outlives the call because kSet is static, but destructors of other static objects
  // should not count on it, since the order of destruction at exit may have ended it first.
  return kSet;
}

}  // namespace ferry::builder::messages
