// Italian, in the words of Italian Windows ("cartella", "Avanti", "Annulla", "Fine"),
// addressing the user informally as Windows does today ("Fai clic su").
#include "builder/messages/text_set.h"

namespace ferry::builder::messages {

// Supplies the Italian texts of the installation wizard, its message boxes, its command-line help
// and the uninstaller as one constant table, initialised no later than the first call. The texts
// sit in numbered groups, one per page or theme, and a text is known by its place alone, so order
// matters as much as wording. After the groups come the uninstaller's texts and the refusal for an
// unsuitable Windows. The texts are templates: @ marks the product name, %s and %d mark values,
// and & marks the access key of a caption. Nothing is filled in here; callers receive the raw
// templates by reference.
const TextSet& Italian() {
  // Initialisation goes by position, so a text added, dropped or moved shifts those behind it in
  // its group, and the compiler stays quiet as long as the count still fits. Group 9 is an empty
  // pair of braces for that reason: without it the version page would slide from 10 to 9. Empty
  // strings hold a place in the same way. Adjacent literals join into one text, so only a comma
  // ends an entry: in group 6 the bold heading and the paragraph after it are a single text, and a
  // comma between them would push the "Visualizza" hint one place on.
  static const TextSet kSet{
      "it",
      0x0410,
      "Italiano",
      {{
          // 0 Welcome
          {"Benvenuto", "Benvenuto nell'installazione guidata di @",
           "<b><fontsize=12>Benvenuto nell'installazione guidata di @</font></b>",
           "Questa procedura guidata installerà @ nel computer.",
           "Prima di continuare, è consigliabile chiudere tutti gli altri programmi.",
           "Fai clic su Avanti per continuare o su Annulla per uscire dall'installazione."},
          // 1 Information
          {"Informazioni", "Leggi le seguenti informazioni importanti prima di continuare.", "",
           ""},
          // 2 License
          {"Contratto di licenza", "Leggi il seguente contratto di licenza.",
           "Per installare @ devi accettare il contratto qui sotto.", "",
           "A&ccetto il contratto", "&Non accetto il contratto"},
          // 3 Destination folder
          {"Cartella di destinazione", "Dove vuoi installare @?", "",
           "Il programma di installazione installerà @ nella cartella seguente.",
           "Per installare in un'altra cartella, digitane il percorso o cercala.",
           "Fai clic su Avanti per continuare.", "Spazio richiesto:", "Spazio disponibile:",
           "%d MB"},
          // 4 Ready to install
          {"Pronto per l'installazione",
           "Il programma di installazione è pronto per installare @ nel computer.",
           "Il programma di installazione ha tutto ciò che serve per installare @.",
           "@ verrà installato in %s.",
           "Fai clic su Indietro per rivedere o modificare le impostazioni.",
           "Fai clic su Installa per avviare l'installazione."},
          // 5 Installing
          {"Installazione in corso",
           "Attendi mentre il programma di installazione installa @ nel computer.", "File:",
           "Installazione di @ in corso...", "Download dei file in corso...",
           "Attendi mentre il programma di installazione scarica i file di @."},
          // 6 End
          {"Installazione completata",
           "Il programma di installazione ha completato l'installazione di @.",
           "<b><fontsize=12>@ è installato</font></b>"
           "\n\nL'installazione di @ nel computer è stata completata. Fai clic su Fine per chiudere il programma di installazione.",
           "Fai clic su Visualizza per leggere le note su @.",
           "Seleziona la casella qui sotto per avviare @ ora.",
           "Non è stato possibile installare completamente @:\n\n%s\n\n"
           "Correggi il problema ed esegui di nuovo l'installazione.",
           "&Visualizza", "&Avvia @",
           "Per completare l'installazione di @ è necessario riavviare Windows. Fai clic su Riavvia "
           "per riavviare ora o su Annulla per riavviare più tardi.",
           ""},
          // 7 General messages
          {"Installazione di @",
           "Seleziona una cartella",
           "Nome cartella:",
           "Unità",
           "Verifica in corso...",
           "Impossibile usare questa cartella. Scegline un'altra.",
           "La cartella non esiste. Vuoi crearla?",
           "Alcuni dei file da sostituire sono di sola lettura. Vuoi sostituirli comunque?",
           "Impossibile installare @ per il seguente motivo:",
           "Accesso negato a questo file:\n%s",
           "Questo file è in uso da parte di un altro programma e non può essere sostituito:\n\n%s",
           "Lo spazio libero nella cartella di destinazione non è sufficiente. Vuoi continuare "
           "comunque?",
           "Memoria insufficiente per continuare.",
           "L'installazione di @ è ancora in corso.\nSe la interrompi ora, @ non sarà installato "
           "correttamente.\n\nVuoi davvero annullare?",
           "L'installazione non è completata. Vuoi uscire?",
           "L'installazione di @ non è stata completata.",
           "Impossibile aprire questo file:\n%s",
           "Impossibile creare questo file:\n%s",
           "Questo file è danneggiato o non può essere letto:\n%s",
           "Impossibile scrivere in questo file:\n%s",
           "Il disco è pieno.",
           "Questo file non ha superato il controllo di integrità e non può essere installato:\n%s",
           "Accesso negato a questo file:\n%s",
           "aggiornato",
           "rimosso",
           "installato",
           "impossibile rimuovere, accesso negato",
           "impossibile sostituire, accesso negato",
           "Inserisci il disco %d.",
           "%s\n\nÈ già installata una versione più recente di questo file.\n\n"
           "Vuoi sostituirla comunque con la versione precedente?",
           "%s\n\nIl file installato è in una lingua diversa da quello da installare.\n\n"
           "Vuoi sostituirlo comunque?",
           "Il file di installazione è danneggiato o incompleto.",
           "I dati di questo file sono danneggiati:\n%s\n\nVuoi continuare comunque?",
           "Vuoi eseguire %s?",
           "Vuoi aprire %s?",
           "Impossibile installare @: manca un file necessario."},
          // 8 Button captions
          {"< &Indietro", "&Avanti >", "Annulla", "I&nstalla", "OK", "Annulla", "&Riavvia",
           "&Fine"},
          // 9 not read
          {},
          // 10 Version
          {"Versione", "Scegli la versione da installare.",
           "Seleziona la versione di @ da installare:", "Fai clic su Avanti per continuare."},
          // 11 The --help box, the run log, the install scope, missing rights
          {"Uso: setup.exe [opzioni]\n\n"
           "--silent\t\tinstalla senza la procedura guidata\n"
           "--dir=FOLDER\tinstalla nella cartella FOLDER\n"
           "--variant=N\tinstalla la versione N (1 è la prima)\n"
           "--language=CODE\tmostra l'installazione in questa lingua (en, de, ...)\n"
           "--log=FILE\tscrive le operazioni eseguite nel file FILE\n"
           "--no-restart\tnon riavvia mai Windows\n"
           "--restart-exit-code=N\n\t\tcodice di uscita per un riavvio (altrimenti -2)\n"
           "--cancel-exit-code=N\n\t\tcodice di uscita per un annullamento (altrimenti 0)\n"
           "--all-users\tinstalla per tutti gli utenti del computer\n"
           "--current-user\tinstalla solo per te\n"
           "--allow-downgrade\n"
           "\t\tinstalla sopra una versione installata più recente\n"
           "--close-applications\n"
           "\t\tchiude i programmi che usano i file (impostazione predefinita)\n"
           "--no-close-applications\n"
           "\t\tli lascia in esecuzione (potrebbe servire un riavvio)\n"
           "--force-close-applications\n"
           "\t\ttermina i programmi che non si chiudono su richiesta\n"
           "--help, /?\tmostra queste opzioni",
           "Il registro di questa installazione: %s",
           "Per chi vuoi installare @?",
           "Installa per &tutti gli utenti (richiede diritti di amministratore)",
           "Installa solo per &me",
           "Per installare @ in questo percorso sono necessari diritti di amministratore. Windows "
           "ha negato l'accesso a:\n%s"},
          // 12 Updates: the Welcome and Ready texts of an update or a repair, the refusal
          // of an older version, and the question about the programs that hold files.
          {"@ %s è installato nel computer. Questa procedura guidata lo aggiornerà alla versione "
            "%s.",
           "Il programma di installazione è pronto per aggiornare @ dalla versione %s alla "
           "versione %s.",
           "@ %s è già installato nel computer. Questa procedura guidata lo installerà di nuovo.",
           "Nel computer è già installata una versione più recente di @ (%s). Per installare la "
           "versione %s, disinstalla prima la versione più recente.",
           "I programmi seguenti stanno usando file che il programma di installazione deve "
           "aggiornare. Il programma di installazione può chiuderli ora e riavviarli al termine "
           "dell'installazione.",
           "&Chiudi automaticamente i programmi e riavviali al termine",
           "&Non chiudere i programmi (potrebbe essere necessario riavviare)",
           "Chiusura dei programmi in corso..."},
      }},
      {"Disinstallazione di @", "Vuoi rimuovere completamente @ e tutti i suoi componenti?",
       "Rimozione di @ in corso...", "@ è stato rimosso dal computer.",
       "@ è stato rimosso. Alcuni dei suoi file sono in uso: riavvia Windows per completarne la "
       "rimozione.",
       "Le informazioni di disinstallazione di @ sono danneggiate. È stato rimosso solo ciò che "
       "è stato possibile leggere; alcune parti di @ potrebbero restare nel computer."},
      "@ richiede Windows %s. Non può essere installato in questo computer.",
  };
  // The reference names the same object on each call and stays valid until static objects are
  // destroyed at exit, so callers have nothing to free. The language initialises the table once
  // and makes other threads wait while that happens; no setup call is needed, and code that runs
  // before main can ask for it too. Because the object is const, the product name and values have
  // to go into a separate string: "@ verrà installato in %s." must still hold its @ and its %s the
  // next time it is read.
  return kSet;
}

}  // namespace ferry::builder::messages
