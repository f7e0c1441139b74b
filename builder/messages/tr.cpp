// Turkish, in the words of Turkish Windows (İleri, Geri, İptal, Son, klasör,
// Kurulum). The product name is followed by "uygulaması" where a case suffix would have
// to join it.
#include "builder/messages/text_set.h"

namespace ferry::builder::messages {

// Wording rules to keep when editing: texts that tell the user to click a button quote its
// caption, so İleri, Geri, Yükle, Son and İptal must agree with group 8, and Görüntüle with the
// button text in group 6. An ampersand marks the next letter as the access key, and choices shown
// together use different letters: K and T for the licence answers, T and B for the install scope,
// O and K for closing programs. In the help text the switches and the words FOLDER, N, CODE and
// FILE stay untranslated, since only the descriptions are for reading.
const TextSet& Turkish() {
  // Texts are found by position, so order matters and the empty strings and the empty group 9 hold
  // their places. The vectors accept any length, so the compiler does not notice a missing text.
  // Literals without a comma between them form one text: in group 6 the bold heading and the
  // paragraph after it are both text 2, and a comma there would shift all later ones. Placeholders
  // fill in order, so Turkish phrasing must follow it: in group 12, text 1 with "1.0" and "2.0"
  // reads as an update from 1.0 to 2.0.
  static const TextSet kSet{
      "tr",
      0x041F,
      "Türkçe",
      {{
          // 0 Welcome
          {"Hoş Geldiniz", "@ Kurulum Sihirbazına Hoş Geldiniz",
           "<b><fontsize=12>@ Kurulum Sihirbazına Hoş Geldiniz</font></b>",
           "Bu sihirbaz, @ uygulamasını bilgisayarınıza yükleyecek.",
           "Devam etmeden önce diğer tüm programları kapatmanızı öneririz.",
           "Devam etmek için İleri'ye, Kurulum'dan çıkmak için İptal'e tıklayın."},
          // 1 Information
          {"Bilgi", "Devam etmeden önce lütfen aşağıdaki önemli bilgileri okuyun.", "", ""},
          // 2 License
          {"Lisans Sözleşmesi", "Lütfen aşağıdaki lisans sözleşmesini okuyun.",
           "@ uygulamasını yüklemek için aşağıdaki sözleşmeyi kabul etmelisiniz.",
           "", "Sözleşmeyi &kabul ediyorum", "Sözleşmeyi kabul e&tmiyorum"},
          // 3 Destination folder
          {"Hedef Klasör", "@ nereye yüklensin?", "",
           "Kurulum, @ uygulamasını aşağıdaki klasöre yükleyecek.",
           "Başka bir klasöre yüklemek için yolunu yazın veya klasöre göz atın.",
           "Devam etmek için İleri'ye tıklayın.", "Gereken alan:", "Kullanılabilir alan:",
           "%d MB"},
          // 4 Ready to install
          {"Yüklemeye Hazır", "Kurulum, @ uygulamasını bilgisayarınıza yüklemeye hazır.",
           "Kurulum, @ uygulamasını yüklemek için gereken her şeyi aldı.",
           "@ uygulaması şu klasöre yüklenecek: %s.",
           "Ayarları gözden geçirmek veya değiştirmek için Geri'ye tıklayın.",
           "Yüklemeyi başlatmak için Yükle'ye tıklayın."},
          // 5 Installing
          {"Yükleniyor", "Kurulum, @ uygulamasını bilgisayarınıza yüklerken lütfen bekleyin.",
           "Dosya:", "@ yükleniyor...", "Dosyalar indiriliyor...",
           "Kurulum, @ uygulamasının dosyalarını indirirken lütfen bekleyin."},
          // 6 End
          {"Tamamlandı", "Kurulum, @ uygulamasının yüklenmesini tamamladı.",
           "<b><fontsize=12>@ yüklendi</font></b>"
           "\n\nKurulum, @ uygulamasının bilgisayarınıza yüklenmesini tamamladı. Kurulumu kapatmak için Son'a tıklayın.",
           "@ ile ilgili notları okumak için Görüntüle'ye tıklayın.",
           "@ uygulamasını şimdi başlatmak için aşağıdaki kutuyu işaretleyin.",
           "@ tam olarak yüklenemedi:\n\n%s\n\n"
           "Lütfen sorunu giderip Kurulum'u yeniden çalıştırın.",
           "Gö&rüntüle", "@ uygulamasını &başlat",
           "@ uygulamasının yüklenmesini tamamlamak için Windows yeniden başlatılmalıdır. Şimdi "
           "yeniden başlatmak için Yeniden başlat'a, daha sonra yeniden başlatmak için İptal'e "
           "tıklayın.",
           ""},
          // 7 General messages
          {"@ Kurulumu",
           "Klasör seçin",
           "Klasör adı:",
           "Sürücüler",
           "Denetleniyor...",
           "Bu klasör kullanılamaz. Lütfen başka bir klasör seçin.",
           "Klasör yok. Oluşturulsun mu?",
           "Değiştirilecek dosyaların bazıları salt okunur. Yine de değiştirilsin mi?",
           "Kurulum, @ uygulamasını şu nedenle yükleyemiyor:",
           "Bu dosyaya erişim reddedildi:\n%s",
           "Bu dosya başka bir program tarafından kullanılıyor ve değiştirilemiyor:\n\n%s",
           "Hedef klasörde yeterli boş alan yok. Yine de devam etmek istiyor musunuz?",
           "Devam etmek için yeterli bellek yok.",
           "Kurulum hâlâ @ uygulamasını yüklüyor.\nŞimdi durdurursanız @ doğru "
           "yüklenmeyecek.\n\nGerçekten iptal etmek istiyor musunuz?",
           "Kurulum tamamlanmadı. Çıkmak istiyor musunuz?",
           "Kurulum, @ uygulamasının yüklenmesini tamamlamadı.",
           "Bu dosya açılamıyor:\n%s",
           "Bu dosya oluşturulamıyor:\n%s",
           "Bu dosya hasarlı veya okunamıyor:\n%s",
           "Bu dosyaya yazılamıyor:\n%s",
           "Disk dolu.",
           "Bu dosya bütünlük denetiminden geçemedi ve yüklenemiyor:\n%s",
           "Bu dosyaya erişim reddedildi:\n%s",
           "güncelleştirildi",
           "kaldırıldı",
           "yüklendi",
           "kaldırılamıyor, erişim reddedildi",
           "değiştirilemiyor, erişim reddedildi",
           "Lütfen %d numaralı diski takın.",
           "%s\n\nBu dosyanın daha yeni bir sürümü zaten yüklü.\n\n"
           "Yine de eski sürümle değiştirmek istiyor musunuz?",
           "%s\n\nYüklü dosyanın dili, yüklenen dosyanın dilinden farklı.\n\n"
           "Yine de değiştirmek istiyor musunuz?",
           "Kurulum dosyası hasarlı veya eksik.",
           "Bu dosyanın verileri hasarlı:\n%s\n\nYine de devam etmek istiyor musunuz?",
           "%s çalıştırılsın mı?",
           "%s açılsın mı?",
           "@ yüklenemiyor: gereken bir dosya eksik."},
          // 8 Button captions
          {"< &Geri", "&İleri >", "İptal", "&Yükle", "Tamam", "İptal", "&Yeniden başlat",
           "&Son"},
          // 9 not read
          {},
          // 10 Version
          {"Sürüm", "Yüklenecek sürümü seçin.", "@ uygulamasının yüklenecek sürümünü seçin:",
           "Devam etmek için İleri'ye tıklayın."},
          // 11 The --help box, the run log, the install scope, missing rights
          {"Kullanım: setup.exe [seçenekler]\n\n"
           "--silent\t\tsihirbazı göstermeden yükle\n"
           "--dir=FOLDER\tFOLDER klasörüne yükle\n"
           "--variant=N\tN. sürümü yükle (ilki 1)\n"
           "--language=CODE\tKurulum'u bu dilde göster (en, de, ...)\n"
           "--log=FILE\tyapılanları FILE dosyasına yaz\n"
           "--no-restart\tWindows'u asla yeniden başlatma\n"
           "--restart-exit-code=N\n\t\tyeniden başlatma çıkış kodu (yoksa -2)\n"
           "--cancel-exit-code=N\n\t\tiptal çıkış kodu (yoksa 0)\n"
           "--all-users\tbu bilgisayarın tüm kullanıcıları için yükle\n"
           "--current-user\tyalnızca sizin için yükle\n"
           "--allow-downgrade\n"
           "\t\tdaha yeni yüklü bir sürümün üzerine yükle\n"
           "--close-applications\n"
           "\t\tdosyaları kullanan programları kapat (varsayılan)\n"
           "--no-close-applications\n"
           "\t\tprogramları açık bırak (yeniden başlatma gerekebilir)\n"
           "--force-close-applications\n"
           "\t\tistendiğinde kapanmayan programları sonlandır\n"
           "--help, /?\tbu seçenekleri göster",
           "Bu yüklemenin günlüğü: %s",
           "@ kimin için yüklensin?",
           "&Tüm kullanıcılar için yükle (yönetici hakları gerekir)",
           "Yalnızca &benim için yükle",
           "@ uygulamasını buraya yüklemek için yönetici hakları gerekiyor. Windows şuna "
           "erişimi reddetti:\n%s"},
          // 12 Updates: the Welcome and Ready texts of an update or a repair, the refusal
          // of an older version, and the question about the programs that hold files.
          {"@ %s bu bilgisayarda yüklü. Bu sihirbaz uygulamayı %s sürümüne güncelleyecek.",
           "Kurulum, @ uygulamasını %s sürümünden %s sürümüne güncellemeye hazır.",
           "@ %s bu bilgisayarda zaten yüklü. Bu sihirbaz uygulamayı yeniden yükleyecek.",
           "Bu bilgisayarda @ uygulamasının daha yeni bir sürümü (%s) zaten yüklü. %s sürümünü "
           "yüklemek için önce daha yeni sürümü kaldırın.",
           "Aşağıdaki programlar, Kurulum'un güncellemesi gereken dosyaları kullanıyor. Kurulum "
           "bu programları şimdi kapatabilir ve yükleme tamamlandığında yeniden başlatabilir.",
           "Programları &otomatik olarak kapat ve daha sonra yeniden başlat",
           "Programları &kapatma (yeniden başlatma gerekebilir)",
           "Programlar kapatılıyor..."},
      }},
      {"@ Kaldırma", "@ uygulamasını ve tüm bileşenlerini tamamen kaldırmak istiyor musunuz?",
       "@ kaldırılıyor...", "@ bilgisayarınızdan kaldırıldı.",
       "@ kaldırıldı. Bazı dosyaları kullanımda: kaldırmayı tamamlamak için Windows'u yeniden "
       "başlatın.",
       "@ uygulamasının kaldırma bilgileri hasarlı. Yalnızca okunabilenler kaldırıldı; @ "
       "uygulamasının bazı parçaları bilgisayarınızda kalabilir."},
      "@ için %s Windows gerekir. Bu bilgisayara yüklenemez.",
  };
  // The set is built once, on the first call, and each later call returns the same object.
  // AllTextSets stores its address and FindTextSet hands that on, so it has to stay a static
  // rather than a value made per call. Its string views point at literals, which also last for the
  // whole run, so callers may keep the reference or any text from it without copying. The product
  // name is still "@" and the placeholders are still unfilled in what is returned; putting in the
  // real values is left to the users of the set.
  return kSet;
}

}  // namespace ferry::builder::messages
