// Spanish (Spain, modern sort), in the words of Spanish Windows ("carpeta", "Siguiente",
// "Cancelar", "Finalizar"), addressing the user as "usted".
#include "builder/messages/text_set.h"

namespace ferry::builder::messages {

// Hands out the Spanish wording of the wizard and the uninstaller as one constant table, built
// once and shared by its callers. The texts carry no keys: each is known by its place, group first
// and then entry, both counted from 0, so 7.12 is the out-of-memory message and 8.3 the Instalar
// caption. An entry added, dropped or swapped here therefore puts the later ones of its group
// under the wrong meaning, unless the other languages change at the same place. The @ marks where
// the name of the installed program reads, and %s and %d are filled when a text is formatted.
const TextSet& Spanish() {
  // Empty entries hold a place: without the empty group 9, the Version texts would move from 10 to
  // 9. The two equal texts 7.9 and 7.22 both stay for the same reason. Adjacent literals join into
  // one text, so a lost comma merges two entries, and a piece needs its own trailing space, as in
  // 12.1 before the last %s. The %s marks have no numbers and fill from left to right: with 1.0
  // installed and 2.0 in this setup, 12.1 reads "de la versión 1.0 a la versión 2.0". A
  // translation that turned the sentence round would swap them.
  static const TextSet kSet{
      "es",
      0x0C0A,
      "Español",
      {{
          // 0 Welcome
          {"Bienvenido", "Bienvenido al Asistente de instalación de @",
           "<b><fontsize=12>Bienvenido al Asistente de instalación de @</font></b>",
           "Este asistente instalará @ en su equipo.",
           "Se recomienda cerrar todos los demás programas antes de continuar.",
           "Haga clic en Siguiente para continuar o en Cancelar para salir del programa de "
           "instalación."},
          // 1 Information
          {"Información", "Lea la siguiente información importante antes de continuar.", "", ""},
          // 2 License
          {"Contrato de licencia", "Lea el siguiente contrato de licencia.",
           "Debe aceptar el contrato siguiente para instalar @.",
           "", "A&cepto el contrato", "&No acepto el contrato"},
          // 3 Destination folder
          {"Carpeta de destino", "¿Dónde debe instalarse @?", "",
           "El programa de instalación instalará @ en la siguiente carpeta.",
           "Para instalar en otra carpeta, escriba su ruta o búsquela.",
           "Haga clic en Siguiente para continuar.", "Espacio necesario:", "Espacio disponible:",
           "%d MB"},
          // 4 Ready to install
          {"Listo para instalar",
           "El programa de instalación está listo para instalar @ en su equipo.",
           "El programa de instalación ya tiene todo lo necesario para instalar @.",
           "@ se instalará en %s.",
           "Haga clic en Atrás para revisar o cambiar la configuración.",
           "Haga clic en Instalar para iniciar la instalación."},
          // 5 Installing
          {"Instalando", "Espere mientras el programa de instalación instala @ en su equipo.",
           "Archivo:", "Instalando @...", "Descargando archivos...",
           "Espere mientras el programa de instalación descarga los archivos de @."},
          // 6 End
          {"Instalación completada", "El programa de instalación ha terminado de instalar @.",
           "<b><fontsize=12>@ está instalado</font></b>"
           "\n\nEl programa de instalación ha terminado de instalar @ en su equipo. Haga clic en Finalizar para salir.",
           "Haga clic en Ver para leer las notas sobre @.",
           "Active la casilla de abajo para iniciar @ ahora.",
           "@ no se pudo instalar por completo:\n\n%s\n\n"
           "Corrija el problema y vuelva a ejecutar el programa de instalación.",
           "&Ver", "&Iniciar @",
           "Windows debe reiniciarse para terminar de instalar @. Haga clic en Reiniciar para "
           "reiniciar ahora o en Cancelar para reiniciar más tarde.",
           ""},
          // 7 General messages
          {"Instalación de @",
           "Seleccionar una carpeta",
           "Nombre de la carpeta:",
           "Unidades",
           "Comprobando...",
           "No se puede usar esta carpeta. Elija otra.",
           "La carpeta no existe. ¿Desea crearla?",
           "Algunos de los archivos que se van a reemplazar son de solo lectura. ¿Desea "
           "reemplazarlos de todos modos?",
           "El programa de instalación no puede instalar @ por el siguiente motivo:",
           "Se denegó el acceso a este archivo:\n%s",
           "Otro programa está usando este archivo y no se puede reemplazar:\n\n%s",
           "No hay suficiente espacio libre en la carpeta de destino. ¿Desea continuar de todos "
           "modos?",
           "No hay suficiente memoria para continuar.",
           "El programa de instalación todavía está instalando @.\nSi lo detiene ahora, @ no "
           "quedará instalado correctamente.\n\n¿Seguro que desea cancelar?",
           "La instalación no ha terminado. ¿Desea salir?",
           "El programa de instalación no terminó de instalar @.",
           "No se puede abrir este archivo:\n%s",
           "No se puede crear este archivo:\n%s",
           "Este archivo está dañado o no se puede leer:\n%s",
           "No se puede escribir en este archivo:\n%s",
           "El disco está lleno.",
           "Este archivo no superó la comprobación de integridad y no se puede instalar:\n%s",
           "Se denegó el acceso a este archivo:\n%s",
           "actualizado",
           "eliminado",
           "instalado",
           "no se puede eliminar, acceso denegado",
           "no se puede reemplazar, acceso denegado",
           "Inserte el disco %d.",
           "%s\n\nYa hay instalada una versión más reciente de este archivo.\n\n"
           "¿Desea reemplazarla de todos modos por la versión anterior?",
           "%s\n\nEl archivo instalado está en un idioma distinto del que se va a instalar.\n\n"
           "¿Desea reemplazarlo de todos modos?",
           "El archivo de instalación está dañado o incompleto.",
           "Los datos de este archivo están dañados:\n%s\n\n¿Desea continuar de todos modos?",
           "¿Desea ejecutar %s?",
           "¿Desea abrir %s?",
           "No se puede instalar @: falta un archivo necesario."},
          // 8 Button captions
          {"< &Atrás", "&Siguiente >", "Cancelar", "&Instalar", "Aceptar", "Cancelar",
           "&Reiniciar", "&Finalizar"},
          // 9 not read
          {},
          // 10 Version
          {"Versión", "Elija la versión que desea instalar.",
           "Seleccione la versión de @ que desea instalar:",
           "Haga clic en Siguiente para continuar."},
          // 11 The --help box, the run log, the install scope, missing rights
          {"Uso: setup.exe [opciones]\n\n"
           "--silent\t\tinstalar sin el asistente\n"
           "--dir=FOLDER\tinstalar en la carpeta FOLDER\n"
           "--variant=N\tinstalar la versión N (1 es la primera)\n"
           "--language=CODE\tmostrar la instalación en este idioma (en, de, ...)\n"
           "--log=FILE\tanotar lo que se hace en el archivo FILE\n"
           "--no-restart\tno reiniciar nunca Windows\n"
           "--restart-exit-code=N\n\t\tcódigo de salida si hay que reiniciar (si no, -2)\n"
           "--cancel-exit-code=N\n\t\tcódigo de salida si se cancela (si no, 0)\n"
           "--all-users\tinstalar para todos los usuarios de este equipo\n"
           "--current-user\tinstalar solo para usted\n"
           "--allow-downgrade\n"
           "\t\tinstalar sobre una versión instalada más reciente\n"
           "--close-applications\n"
           "\t\tcerrar los programas que usan los archivos (predeterminado)\n"
           "--no-close-applications\n"
           "\t\tdejarlos abiertos (puede ser necesario reiniciar)\n"
           "--force-close-applications\n"
           "\t\tfinalizar los programas que no se cierran al pedírselo\n"
           "--help, /?\tmostrar estas opciones",
           "El registro de esta instalación: %s",
           "¿Para quién debe instalarse @?",
           "Instalar para &todos los usuarios (requiere derechos de administrador)",
           "Instalar solo para &mí",
           "Se necesitan derechos de administrador para instalar @ aquí. Windows denegó el acceso "
           "a:\n%s"},
          // 12 Updates: the Welcome and Ready texts of an update or a repair, the refusal
          // of an older version, and the question about the programs that hold files.
          {"@ %s está instalado en este equipo. Este asistente lo actualizará a la versión %s.",
           "El programa de instalación está listo para actualizar @ de la versión %s a la versión "
           "%s.",
           "@ %s ya está instalado en este equipo. Este asistente lo volverá a instalar.",
           "Ya hay una versión más reciente de @ (%s) instalada en este equipo. Para instalar la "
           "versión %s, desinstale primero la versión más reciente.",
           "Los siguientes programas están usando archivos que el programa de instalación debe "
           "actualizar. El programa de instalación puede cerrarlos ahora y volver a iniciarlos "
           "cuando termine la instalación.",
           "&Cerrar los programas automáticamente y volver a iniciarlos después",
           "&No cerrar los programas (puede ser necesario reiniciar)",
           "Cerrando los programas..."},
      }},
      {"Desinstalación de @", "¿Desea quitar por completo @ y todos sus componentes?",
       "Quitando @...", "@ se ha quitado de su equipo.",
       "@ se ha quitado. Algunos de sus archivos están en uso: reinicie Windows para terminar "
       "de quitarlos.",
       "La información de desinstalación de @ está dañada. Solo se quitó lo que se pudo leer; "
       "es posible que queden partes de @ en su equipo."},
      "@ requiere Windows %s. No se puede instalar en este equipo.",
  };
  // The table has static storage, so the reference stays valid after the return and each call
  // yields the same object. It is initialized at the latest by the first call, and since C++11
  // threads that arrive together wait until that is done. Because it is const, a text with its @
  // or %s filled in has to be built elsewhere. Sentences that quote a button must follow its
  // caption: "Haga clic en Atrás" in 4.4 names 8.0, "Finalizar" in 6.2 names 8.7 and "Ver" in 6.3
  // names 6.6, so a renamed button means a search through the other groups.
  return kSet;
}

}  // namespace ferry::builder::messages
