// Portuguese as written in Brazil, in the words of Brazilian Windows ("pasta", "Avançar",
// "Cancelar", "Concluir"). The product name goes without an article, which fits any name.
#include "builder/messages/text_set.h"

namespace ferry::builder::messages {

// Gives access to the Brazilian Portuguese texts for the wizard, its messages, its help box and
// the uninstaller, all in one constant table shared by its callers. Both the tag and the displayed
// name state the region, so a set for Portugal could stand beside this one without being mistaken
// for it. Instructions quote button captions without their & and arrows: "Clique em Avançar"
// matches "&Avançar >", and "Clique em Reiniciar" matches "&Reiniciar". Renaming a button
// therefore means searching the page texts too. The function has no input and no failure result;
// it hands out the templates with their marks still in place.
const TextSet& PortugueseBrazil() {
  // The tag and the number beside it must name the same language. In 0x0416 the low ten bits are
  // 0x16, Portuguese, and the bits above them hold 1, Brazil; Portugal has 2 there, which gives
  // 0x0816. In the help text of group 11 the switches and the words FOLDER, N, CODE and FILE stay
  // untranslated, because the switches are typed exactly so and each word ties a switch to its
  // explanation. Long switches put the explanation on the next line after two tabs. The exit codes
  // -2 and 0 are plain text, so a change of those defaults has to be repeated here.
  static const TextSet kSet{
      "pt-BR",
      0x0416,
      "Português (Brasil)",
      {{
          // 0 Welcome
          {"Bem-vindo", "Bem-vindo ao Assistente de Instalação de @",
           "<b><fontsize=12>Bem-vindo ao Assistente de Instalação de @</font></b>",
           "Este assistente instalará @ no seu computador.",
           "Recomendamos que você feche todos os outros programas antes de continuar.",
           "Clique em Avançar para continuar ou em Cancelar para sair da instalação."},
          // 1 Information
          {"Informações", "Leia as seguintes informações importantes antes de continuar.", "",
           ""},
          // 2 License
          {"Contrato de licença", "Leia o contrato de licença a seguir.",
           "Você precisa aceitar o contrato abaixo para instalar @.", "",
           "Eu a&ceito o contrato", "Eu &não aceito o contrato"},
          // 3 Destination folder
          {"Pasta de destino", "Onde @ deve ser instalado?", "",
           "O programa de instalação instalará @ na seguinte pasta.",
           "Para instalar em outra pasta, digite o caminho dela ou procure-a.",
           "Clique em Avançar para continuar.", "Espaço necessário:", "Espaço disponível:",
           "%d MB"},
          // 4 Ready to install
          {"Pronto para instalar",
           "O programa de instalação está pronto para instalar @ no seu computador.",
           "O programa de instalação já tem tudo de que precisa para instalar @.",
           "@ será instalado em %s.",
           "Clique em Voltar para revisar ou alterar as configurações.",
           "Clique em Instalar para iniciar a instalação."},
          // 5 Installing
          {"Instalando",
           "Aguarde enquanto o programa de instalação instala @ no seu computador.", "Arquivo:",
           "Instalando @...", "Baixando arquivos...",
           "Aguarde enquanto o programa de instalação baixa os arquivos de @."},
          // 6 End
          {"Concluído", "O programa de instalação terminou de instalar @.",
           "<b><fontsize=12>@ está instalado</font></b>"
           "\n\nO programa de instalação terminou de instalar @ no seu computador. Clique em Concluir para fechar o programa de instalação.",
           "Clique em Exibir para ler as notas sobre @.",
           "Marque a caixa abaixo para iniciar @ agora.",
           "Não foi possível instalar @ completamente:\n\n%s\n\n"
           "Corrija o problema e execute a instalação novamente.",
           "&Exibir", "&Iniciar @",
           "O Windows precisa ser reiniciado para concluir a instalação de @. Clique em "
           "Reiniciar para reiniciar agora ou em Cancelar para reiniciar mais tarde.",
           ""},
          // 7 General messages
          {"Instalação de @",
           "Selecionar uma pasta",
           "Nome da pasta:",
           "Unidades",
           "Verificando...",
           "Esta pasta não pode ser usada. Escolha outra.",
           "A pasta não existe. Deseja criá-la?",
           "Alguns dos arquivos a serem substituídos são somente leitura. Deseja substituí-los "
           "mesmo assim?",
           "O programa de instalação não pode instalar @ pelo seguinte motivo:",
           "O acesso a este arquivo foi negado:\n%s",
           "Este arquivo está sendo usado por outro programa e não pode ser substituído:\n\n%s",
           "Não há espaço livre suficiente na pasta de destino. Deseja continuar mesmo assim?",
           "Não há memória suficiente para continuar.",
           "O programa de instalação ainda está instalando @.\nSe você parar agora, @ não será "
           "instalado corretamente.\n\nDeseja realmente cancelar?",
           "A instalação não foi concluída. Deseja sair?",
           "O programa de instalação não concluiu a instalação de @.",
           "Não é possível abrir este arquivo:\n%s",
           "Não é possível criar este arquivo:\n%s",
           "Este arquivo está danificado ou não pode ser lido:\n%s",
           "Não é possível gravar neste arquivo:\n%s",
           "O disco está cheio.",
           "Este arquivo falhou na verificação de integridade e não pode ser instalado:\n%s",
           "O acesso a este arquivo foi negado:\n%s",
           "atualizado",
           "removido",
           "instalado",
           "não é possível remover, acesso negado",
           "não é possível substituir, acesso negado",
           "Insira o disco %d.",
           "%s\n\nUma versão mais recente deste arquivo já está instalada.\n\n"
           "Deseja substituí-la pela versão mais antiga mesmo assim?",
           "%s\n\nO arquivo instalado está em um idioma diferente do que está sendo "
           "instalado.\n\nDeseja substituí-lo mesmo assim?",
           "O arquivo de instalação está danificado ou incompleto.",
           "Os dados deste arquivo estão danificados:\n%s\n\nDeseja continuar mesmo assim?",
           "Deseja executar %s?",
           "Deseja abrir %s?",
           "Não é possível instalar @: falta um arquivo necessário."},
          // 8 Button captions
          {"< &Voltar", "&Avançar >", "Cancelar", "&Instalar", "OK", "Cancelar", "&Reiniciar",
           "&Concluir"},
          // 9 not read
          {},
          // 10 Version
          {"Versão", "Escolha a versão a ser instalada.", "Selecione a versão de @ a ser instalada:",
           "Clique em Avançar para continuar."},
          // 11 The --help box, the run log, the install scope, missing rights
          {"Uso: setup.exe [opções]\n\n"
           "--silent\t\tinstalar sem o assistente\n"
           "--dir=FOLDER\tinstalar na pasta FOLDER\n"
           "--variant=N\tinstalar a versão N (1 é a primeira)\n"
           "--language=CODE\texibir a instalação neste idioma (en, de, ...)\n"
           "--log=FILE\tregistrar o que é feito no arquivo FILE\n"
           "--no-restart\tnunca reiniciar o Windows\n"
           "--restart-exit-code=N\n\t\tcódigo de saída ao reiniciar (senão -2)\n"
           "--cancel-exit-code=N\n\t\tcódigo de saída ao cancelar (senão 0)\n"
           "--all-users\tinstalar para todos os usuários deste computador\n"
           "--current-user\tinstalar somente para você\n"
           "--allow-downgrade\n"
           "\t\tinstalar sobre uma versão instalada mais recente\n"
           "--close-applications\n"
           "\t\tfechar os programas que usam os arquivos (padrão)\n"
           "--no-close-applications\n"
           "\t\tmantê-los abertos (pode ser necessário reiniciar)\n"
           "--force-close-applications\n"
           "\t\tencerrar os programas que não fecham quando solicitado\n"
           "--help, /?\texibir estas opções",
           "O log desta instalação: %s",
           "Para quem @ deve ser instalado?",
           "Instalar para &todos os usuários (requer direitos de administrador)",
           "Instalar somente para &mim",
           "São necessários direitos de administrador para instalar @ neste local. O Windows "
           "negou o acesso a:\n%s"},
          // 12 Updates: the Welcome and Ready texts of an update or a repair, the refusal
          // of an older version, and the question about the programs that hold files.
          {"@ %s está instalado neste computador. Este assistente o atualizará para a versão %s.",
           "O programa de instalação está pronto para atualizar @ da versão %s para a versão %s.",
           "@ %s já está instalado neste computador. Este assistente o instalará novamente.",
           "Uma versão mais recente de @ (%s) já está instalada neste computador. Para instalar a "
           "versão %s, desinstale primeiro a versão mais recente.",
           "Os programas a seguir estão usando arquivos que o programa de instalação precisa "
           "atualizar. O programa de instalação pode fechá-los agora e reiniciá-los quando a "
           "instalação for concluída.",
           "&Fechar os programas automaticamente e reiniciá-los depois",
           "&Não fechar os programas (pode ser necessário reiniciar)",
           "Fechando os programas..."},
      }},
      {"Desinstalação de @", "Deseja remover completamente @ e todos os seus componentes?",
       "Removendo @...", "@ foi removido do seu computador.",
       "@ foi removido. Alguns de seus arquivos estão em uso: reinicie o Windows para concluir "
       "a remoção.",
       "As informações de desinstalação de @ estão danificadas. Somente o que pôde ser lido foi "
       "removido; partes de @ podem permanecer no seu computador."},
      "@ requer o Windows %s. Não é possível instalá-lo neste computador.",
  };
  // The uninstaller's texts, just before the end of the table, keep three outcomes apart: the
  // product is removed, it is removed but files in use wait for a restart of Windows, or only what
  // could be read was removed and parts may remain. A new wording has to keep that difference,
  // since it tells the user whether anything is left to do. The closing text takes only the
  // Windows requirement in its %s, because the word "Windows" already stands before the mark. What
  // is returned is the static table itself, so the reference remains usable after the call.
  return kSet;
}

}  // namespace ferry::builder::messages
