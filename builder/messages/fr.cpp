// French, in the words of French Windows ("dossier", "Suivant", "Annuler", "Terminer"),
// addressing the user as "vous".
#include "builder/messages/text_set.h"

namespace ferry::builder::messages {

// Supplies the French wording of the wizard and the uninstaller as a single constant table, set up
// once and returned by reference. Position alone gives a text its meaning: the groups run from 0
// to 12, followed by the uninstall texts and the message for an unsuitable Windows. So 6.5 is the
// failure text, whose %s takes the reason, and 11.1 the line that names the log. The order and
// number of entries must match the other languages, because the same place is expected to hold the
// same message whichever table is in use.
const TextSet& French() {
  // The number after the code is the Windows language identifier: primary language 0x0C plus
  // sublanguage 1 shifted left by 10 bits, 0x400, gives 0x040C, French of France. In captions, &
  // marks the letter for the keyboard, so it may move to another letter but not vanish:
  // "J'&accepte" answers to A, "Je &n'accepte pas" to N. Option names in 11.0 stay untranslated,
  // since they are what the user types, and FOLDER or FILE must read the same in the option and
  // its explanation. Tabs there form the columns; long options put their explanation on a line of
  // its own.
  static const TextSet kSet{
      "fr",
      0x040C,
      "Français",
      {{
          // 0 Welcome
          {"Bienvenue", "Bienvenue dans l'assistant d'installation de @",
           "<b><fontsize=12>Bienvenue dans l'assistant d'installation de @</font></b>",
           "Cet assistant va installer @ sur votre ordinateur.",
           "Nous vous recommandons de fermer toutes les autres applications avant de continuer.",
           "Cliquez sur Suivant pour continuer, ou sur Annuler pour quitter l'installation."},
          // 1 Information
          {"Informations", "Veuillez lire les informations importantes suivantes avant de continuer.",
           "", ""},
          // 2 License
          {"Contrat de licence", "Veuillez lire le contrat de licence suivant.",
           "Vous devez accepter le contrat ci-dessous pour installer @.",
           "", "J'&accepte le contrat", "Je &n'accepte pas le contrat"},
          // 3 Destination folder
          {"Dossier de destination", "Où @ doit-il être installé ?", "",
           "Le programme d'installation va installer @ dans le dossier suivant.",
           "Pour installer dans un autre dossier, saisissez son chemin ou recherchez-le.",
           "Cliquez sur Suivant pour continuer.", "Espace requis :", "Espace disponible :",
           "%d Mo"},
          // 4 Ready to install
          {"Prêt à installer",
           "Le programme d'installation est prêt à installer @ sur votre ordinateur.",
           "Le programme d'installation dispose de tout ce qu'il faut pour installer @.",
           "@ sera installé dans %s.",
           "Cliquez sur Précédent pour revoir ou modifier les paramètres.",
           "Cliquez sur Installer pour démarrer l'installation."},
          // 5 Installing
          {"Installation en cours",
           "Veuillez patienter pendant l'installation de @ sur votre ordinateur.", "Fichier :",
           "Installation de @...", "Téléchargement des fichiers...",
           "Veuillez patienter pendant le téléchargement des fichiers de @."},
          // 6 End
          {"Installation terminée", "L'installation de @ est terminée.",
           "<b><fontsize=12>@ est installé</font></b>"
           "\n\nL'installation de @ sur votre ordinateur est terminée. Cliquez sur Terminer pour quitter l'assistant.",
           "Cliquez sur Afficher pour lire les notes sur @.",
           "Cochez la case ci-dessous pour démarrer @ maintenant.",
           "@ n'a pas pu être installé complètement :\n\n%s\n\n"
           "Veuillez corriger le problème et relancer l'installation.",
           "&Afficher", "&Lancer @",
           "Windows doit redémarrer pour terminer l'installation de @. Cliquez sur Redémarrer "
           "pour redémarrer maintenant, ou sur Annuler pour redémarrer plus tard.",
           ""},
          // 7 General messages
          {"Installation de @",
           "Sélectionner un dossier",
           "Nom du dossier :",
           "Lecteurs",
           "Vérification...",
           "Ce dossier ne peut pas être utilisé. Veuillez en choisir un autre.",
           "Le dossier n'existe pas. Voulez-vous le créer ?",
           "Certains des fichiers à remplacer sont en lecture seule. Voulez-vous quand même les "
           "remplacer ?",
           "Le programme d'installation ne peut pas installer @ pour la raison suivante :",
           "L'accès à ce fichier a été refusé :\n%s",
           "Ce fichier est utilisé par un autre programme et ne peut pas être remplacé :\n\n%s",
           "L'espace libre est insuffisant dans le dossier de destination. Voulez-vous quand même "
           "continuer ?",
           "La mémoire disponible est insuffisante pour continuer.",
           "L'installation de @ est en cours.\nSi vous l'arrêtez maintenant, @ ne sera pas "
           "installé correctement.\n\nVoulez-vous vraiment annuler ?",
           "L'installation n'est pas terminée. Voulez-vous quitter ?",
           "L'installation de @ n'est pas terminée.",
           "Impossible d'ouvrir ce fichier :\n%s",
           "Impossible de créer ce fichier :\n%s",
           "Ce fichier est endommagé ou illisible :\n%s",
           "Impossible d'écrire dans ce fichier :\n%s",
           "Le disque est plein.",
           "Ce fichier n'a pas passé le contrôle d'intégrité et ne peut pas être installé :\n%s",
           "L'accès à ce fichier a été refusé :\n%s",
           "mis à jour",
           "supprimé",
           "installé",
           "suppression impossible, accès refusé",
           "remplacement impossible, accès refusé",
           "Veuillez insérer le disque %d.",
           "%s\n\nUne version plus récente de ce fichier est déjà installée.\n\n"
           "Voulez-vous quand même la remplacer par l'ancienne version ?",
           "%s\n\nLe fichier installé est dans une autre langue que celui en cours "
           "d'installation.\n\nVoulez-vous quand même le remplacer ?",
           "Le fichier d'installation est endommagé ou incomplet.",
           "Les données de ce fichier sont endommagées :\n%s\n\nVoulez-vous quand même continuer ?",
           "Voulez-vous exécuter %s ?",
           "Voulez-vous ouvrir %s ?",
           "@ ne peut pas être installé : un fichier nécessaire est manquant."},
          // 8 Button captions
          {"< &Précédent", "&Suivant >", "Annuler", "&Installer", "OK", "Annuler", "&Redémarrer",
           "&Terminer"},
          // 9 not read
          {},
          // 10 Version
          {"Version", "Choisissez la version à installer.",
           "Sélectionnez la version de @ à installer :", "Cliquez sur Suivant pour continuer."},
          // 11 The --help box, the run log, the install scope, missing rights
          {"Utilisation : setup.exe [options]\n\n"
           "--silent\t\tinstaller sans l'assistant\n"
           "--dir=FOLDER\tinstaller dans le dossier FOLDER\n"
           "--variant=N\tinstaller la version N (1 est la première)\n"
           "--language=CODE\tafficher l'installation dans cette langue (en, de, ...)\n"
           "--log=FILE\técrire les opérations dans le fichier FILE\n"
           "--no-restart\tne jamais redémarrer Windows\n"
           "--restart-exit-code=N\n\t\tcode de sortie en cas de redémarrage (sinon -2)\n"
           "--cancel-exit-code=N\n\t\tcode de sortie en cas d'annulation (sinon 0)\n"
           "--all-users\tinstaller pour tous les utilisateurs de cet ordinateur\n"
           "--current-user\tinstaller pour vous uniquement\n"
           "--allow-downgrade\n"
           "\t\tinstaller par-dessus une version installée plus récente\n"
           "--close-applications\n"
           "\t\tfermer les applications qui utilisent les fichiers (par défaut)\n"
           "--no-close-applications\n"
           "\t\tles laisser ouvertes (un redémarrage peut être nécessaire)\n"
           "--force-close-applications\n"
           "\t\tforcer l'arrêt des applications qui refusent de se fermer\n"
           "--help, /?\tafficher ces options",
           "Le journal de cette installation : %s",
           "Pour qui @ doit-il être installé ?",
           "Installer pour &tous les utilisateurs (droits d'administrateur requis)",
           "Installer pour &moi uniquement",
           "Des droits d'administrateur sont nécessaires pour installer @ à cet emplacement. "
           "Windows a refusé l'accès à :\n%s"},
          // 12 Updates: the Welcome and Ready texts of an update or a repair, the refusal
          // of an older version, and the question about the programs that hold files.
          {"@ %s est installé sur cet ordinateur. Cet assistant va le mettre à jour vers la "
            "version %s.",
           "Le programme d'installation est prêt à mettre à jour @ de la version %s vers la "
           "version %s.",
           "@ %s est déjà installé sur cet ordinateur. Cet assistant va le réinstaller.",
           "Une version plus récente de @ (%s) est déjà installée sur cet ordinateur. Pour "
           "installer la version %s, désinstallez d'abord la version plus récente.",
           "Les applications suivantes utilisent des fichiers que le programme d'installation "
           "doit mettre à jour. Le programme d'installation peut les fermer maintenant et les "
           "redémarrer une fois l'installation terminée.",
           "&Fermer automatiquement les applications et les redémarrer ensuite",
           "&Ne pas fermer les applications (un redémarrage peut être nécessaire)",
           "Fermeture des applications..."},
      }},
      {"Désinstallation de @", "Voulez-vous supprimer complètement @ et tous ses composants ?",
       "Suppression de @...", "@ a été supprimé de votre ordinateur.",
       "@ a été supprimé. Certains de ses fichiers sont en cours d'utilisation : redémarrez "
       "Windows pour terminer leur suppression.",
       "Les informations de désinstallation de @ sont endommagées. Seul ce qui a pu être lu a "
       "été supprimé ; des éléments de @ peuvent rester sur votre ordinateur."},
      "@ nécessite Windows %s. Il ne peut pas être installé sur cet ordinateur.",
  };
  // Returning a reference to the function's static object avoids copying the table and lets
  // callers hold on to it after the call. Nothing is substituted here, so the formatting marks
  // leave as written and must fit the values put in later: "%d Mo" in 3.8 and the disk number in
  // 7.28 need an integer, the %s texts a string. In 12.3 the installed version comes first: with
  // 3.0 installed and 2.5 in this setup, the text shows (3.0) and then asks to uninstall it before
  // installing 2.5. Reversed marks would still format without an error but tell the user the
  // opposite.
  return kSet;
}

}  // namespace ferry::builder::messages
