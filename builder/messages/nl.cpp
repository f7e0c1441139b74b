// Dutch, in the words of Dutch Windows ("map", "Volgende", "Annuleren", "Voltooien"),
// addressing the user as "u".
#include "builder/messages/text_set.h"

namespace ferry::builder::messages {

// Provides the Dutch wording for installing, updating and removing a program, as a reference to
// one constant table. The table opens with the language's tag, its Windows language identifier and
// its own name for itself, goes on with the numbered groups for the wizard, and closes with the
// uninstaller's texts and the refusal for a Windows that does not meet the requirement. Texts lean
// on one another by wording: a page that says "Klik op Volgende" relies on the caption "&Volgende
// >" in group 8, so the two must change together. No substitution happens here, so @, %s and &
// come out as written.
const TextSet& Dutch() {
  // The %s marks carry no position numbers, so their order is part of the agreement with whoever
  // fills them. In group 12 an update from 1.4 to 2.0 has to read "van versie 1.4 naar versie
  // 2.0", installed version first. The refusal also names the installed version first: with 2.0
  // present and 1.4 on offer it gives "(2.0)" and later "versie 1.4". If a sentence would sound
  // better the other way round, it needs different words, because moving the text around the marks
  // would exchange the two versions. In "%d MB" the mark takes a whole number and must not become
  // %s.
  static const TextSet kSet{
      "nl",
      0x0413,
      "Nederlands",
      {{
          // 0 Welcome
          {"Welkom", "Welkom bij de installatiewizard van @",
           "<b><fontsize=12>Welkom bij de installatiewizard van @</font></b>",
           "Deze wizard installeert @ op uw computer.",
           "Het wordt aanbevolen alle andere programma's te sluiten voordat u verdergaat.",
           "Klik op Volgende om verder te gaan of op Annuleren om Setup af te sluiten."},
          // 1 Information
          {"Informatie", "Lees de volgende belangrijke informatie voordat u verdergaat.", "", ""},
          // 2 License
          {"Licentieovereenkomst", "Lees de volgende licentieovereenkomst.",
           "U moet de onderstaande overeenkomst accepteren om @ te installeren.",
           "", "Ik &accepteer de overeenkomst", "Ik accepteer de overeenkomst &niet"},
          // 3 Destination folder
          {"Doelmap", "Waar moet @ worden geïnstalleerd?", "",
           "Setup installeert @ in de volgende map.",
           "Als u in een andere map wilt installeren, typt u het pad of bladert u ernaartoe.",
           "Klik op Volgende om verder te gaan.", "Benodigde ruimte:", "Beschikbare ruimte:",
           "%d MB"},
          // 4 Ready to install
          {"Gereed om te installeren", "Setup is gereed om @ op uw computer te installeren.",
           "Setup heeft nu alles wat nodig is om @ te installeren.",
           "@ wordt geïnstalleerd in %s.",
           "Klik op Vorige om instellingen te controleren of te wijzigen.",
           "Klik op Installeren om de installatie te starten."},
          // 5 Installing
          {"Bezig met installeren",
           "Een ogenblik geduld terwijl Setup @ op uw computer installeert.", "Bestand:",
           "@ wordt geïnstalleerd...", "Bestanden worden gedownload...",
           "Een ogenblik geduld terwijl Setup de bestanden van @ downloadt."},
          // 6 End
          {"Voltooid", "Setup heeft de installatie van @ voltooid.",
           "<b><fontsize=12>@ is geïnstalleerd</font></b>"
           "\n\nSetup heeft de installatie van @ op uw computer voltooid. Klik op Voltooien om Setup af te sluiten.",
           "Klik op Weergeven om de opmerkingen over @ te lezen.",
           "Schakel het selectievakje hieronder in om @ nu te starten.",
           "@ kan niet volledig worden geïnstalleerd:\n\n%s\n\n"
           "Los het probleem op en voer Setup opnieuw uit.",
           "&Weergeven", "@ &starten",
           "Windows moet opnieuw worden opgestart om de installatie van @ te voltooien. Klik op "
           "Opnieuw opstarten om dat nu te doen, of op Annuleren om het later te doen.",
           ""},
          // 7 General messages
          {"Setup van @",
           "Map selecteren",
           "Mapnaam:",
           "Stations",
           "Bezig met controleren...",
           "Deze map kan niet worden gebruikt. Kies een andere map.",
           "De map bestaat niet. Wilt u de map maken?",
           "Sommige bestanden die moeten worden vervangen, zijn alleen-lezen. Wilt u ze toch "
           "vervangen?",
           "Setup kan @ om de volgende reden niet installeren:",
           "De toegang tot dit bestand is geweigerd:\n%s",
           "Dit bestand wordt door een ander programma gebruikt en kan niet worden vervangen:\n\n%s",
           "Er is onvoldoende vrije ruimte in de doelmap. Wilt u toch doorgaan?",
           "Er is onvoldoende geheugen om door te gaan.",
           "Setup is nog bezig met het installeren van @.\nAls u nu stopt, wordt @ niet correct "
           "geïnstalleerd.\n\nWilt u echt annuleren?",
           "Setup is niet voltooid. Wilt u afsluiten?",
           "Setup heeft de installatie van @ niet voltooid.",
           "Kan dit bestand niet openen:\n%s",
           "Kan dit bestand niet maken:\n%s",
           "Dit bestand is beschadigd of kan niet worden gelezen:\n%s",
           "Kan niet naar dit bestand schrijven:\n%s",
           "De schijf is vol.",
           "Dit bestand heeft de integriteitscontrole niet doorstaan en kan niet worden "
           "geïnstalleerd:\n%s",
           "De toegang tot dit bestand is geweigerd:\n%s",
           "bijgewerkt",
           "verwijderd",
           "geïnstalleerd",
           "kan niet verwijderen, toegang geweigerd",
           "kan niet vervangen, toegang geweigerd",
           "Plaats schijf %d.",
           "%s\n\nEr is al een nieuwere versie van dit bestand geïnstalleerd.\n\n"
           "Wilt u het toch vervangen door de oudere versie?",
           "%s\n\nHet geïnstalleerde bestand is in een andere taal dan het bestand dat wordt "
           "geïnstalleerd.\n\nWilt u het toch vervangen?",
           "Het installatiebestand is beschadigd of onvolledig.",
           "De gegevens van dit bestand zijn beschadigd:\n%s\n\nWilt u toch doorgaan?",
           "Wilt u %s uitvoeren?",
           "Wilt u %s openen?",
           "@ kan niet worden geïnstalleerd: een benodigd bestand ontbreekt."},
          // 8 Button captions
          {"< V&orige", "&Volgende >", "Annuleren", "&Installeren", "OK", "Annuleren",
           "Opnieuw &opstarten", "&Voltooien"},
          // 9 not read
          {},
          // 10 Version
          {"Versie", "Kies de versie die u wilt installeren.",
           "Selecteer de versie van @ die u wilt installeren:",
           "Klik op Volgende om verder te gaan."},
          // 11 The --help box, the run log, the install scope, missing rights
          {"Gebruik: setup.exe [opties]\n\n"
           "--silent\t\tinstalleren zonder de wizard\n"
           "--dir=FOLDER\tin de map FOLDER installeren\n"
           "--variant=N\tversie N installeren (1 is de eerste)\n"
           "--language=CODE\tSetup in deze taal weergeven (en, de, ...)\n"
           "--log=FILE\tvastleggen wat er gebeurt in het bestand FILE\n"
           "--no-restart\tWindows nooit opnieuw opstarten\n"
           "--restart-exit-code=N\n\t\tafsluitcode bij opnieuw opstarten (anders -2)\n"
           "--cancel-exit-code=N\n\t\tafsluitcode bij annuleren (anders 0)\n"
           "--all-users\tinstalleren voor alle gebruikers van deze computer\n"
           "--current-user\talleen voor u installeren\n"
           "--allow-downgrade\n"
           "\t\tinstalleren over een nieuwere geïnstalleerde versie\n"
           "--close-applications\n"
           "\t\tprogramma's sluiten die de bestanden gebruiken (standaard)\n"
           "--no-close-applications\n"
           "\t\tprogramma's laten draaien (opnieuw opstarten is mogelijk nodig)\n"
           "--force-close-applications\n"
           "\t\tprogramma's beëindigen die op verzoek niet sluiten\n"
           "--help, /?\tdeze opties weergeven",
           "Het logboek van deze installatie: %s",
           "Voor wie moet @ worden geïnstalleerd?",
           "Installeren voor &alle gebruikers (vereist beheerdersrechten)",
           "Alleen voor &mij installeren",
           "Er zijn beheerdersrechten nodig om @ hier te installeren. Windows heeft de toegang "
           "geweigerd tot:\n%s"},
          // 12 Updates: the Welcome and Ready texts of an update or a repair, the refusal
          // of an older version, and the question about the programs that hold files.
          {"@ %s is op deze computer geïnstalleerd. Deze wizard werkt het bij naar versie %s.",
           "Setup is gereed om @ bij te werken van versie %s naar versie %s.",
           "@ %s is al op deze computer geïnstalleerd. Deze wizard installeert het opnieuw.",
           "Er is al een nieuwere versie van @ (%s) op deze computer geïnstalleerd. Verwijder "
           "eerst de nieuwere versie om versie %s te installeren.",
           "De volgende programma's gebruiken bestanden die Setup moet bijwerken. Setup kan deze "
           "programma's nu sluiten en ze opnieuw starten wanneer de installatie is voltooid.",
           "Programma's automatisch &sluiten en daarna opnieuw starten",
           "Programma's &niet sluiten (opnieuw opstarten is mogelijk nodig)",
           "Programma's worden gesloten..."},
      }},
      {"@ verwijderen", "Wilt u @ en alle onderdelen ervan volledig verwijderen?",
       "@ wordt verwijderd...", "@ is van uw computer verwijderd.",
       "@ is verwijderd. Sommige bestanden zijn nog in gebruik: start Windows opnieuw op om ze "
       "volledig te verwijderen.",
       "De verwijderingsgegevens van @ zijn beschadigd. Alleen wat kon worden gelezen, is "
       "verwijderd; delen van @ kunnen op uw computer achterblijven."},
      "@ vereist Windows %s. Het kan niet op deze computer worden geïnstalleerd.",
  };
  // Static storage is what makes returning a reference valid here: with a plain local the
  // reference would dangle as soon as the function ended. Later calls hand back the same address
  // without building anything, so a caller may ask again for each text or keep the reference,
  // whichever is simpler. The set is chosen by calling this function and not another, and it takes
  // no account of the user's Windows language itself. All strings are literals in the program, so
  // a change of wording takes effect only after a rebuild.
  return kSet;
}

}  // namespace ferry::builder::messages
