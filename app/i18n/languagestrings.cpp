/*
 * Holds the fixed text records of the supported languages, each built once and returned by
 * reference for the rest of the run. Strings::of maps a language code to one of them. The records
 * use designated initializers, which must list fields in the order the header declares them. A
 * field left out would compile and stay an empty string, so every record names all of them. In
 * each language hello ends with a space, and orderNo ends with a space or a number sign, so text
 * joined after them needs no separator of its own.
 */
#include "languagestrings.h"

using namespace Qt::StringLiterals;

// A function-local static: built on the first call, thread-safely under C++ rules, and the same
// object is returned on every later call.
const Strings &Strings::english()
{
    static const Strings texts {
        .welcome = u"Welcome!"_s,
        .yourOrder = u"Your order"_s,
        .orderNo = u"Order #"_s,
        .subtotal = u"Subtotal"_s,
        .discount = u"Discount"_s,
        .service = u"Service"_s,
        .total = u"Total"_s,
        .thankYou = u"Thank you!"_s,
        .paid = u"Paid"_s,
        .waitingForPos = u"Waiting for the POS to connect"_s,
        .pairingHint = u"On the Orbeck POS: functions menu → “Lumaro” → scan the QR or enter the address and code."_s,
        .address = u"Address"_s,
        .code = u"Code"_s,
        .noConnection = u"No connection to the POS"_s,
        .settingsTitle = u"Display settings"_s,
        .displayName = u"Display name"_s,
        .welcomeText = u"Welcome text"_s,
        .color = u"Color"_s,
        .paidSeconds = u"Show “Thank you”, sec"_s,
        .fullscreen = u"Fullscreen"_s,
        .autostart = u"Start with Windows"_s,
        .paired = u"Paired with POS"_s,
        .notPaired = u"Not paired"_s,
        .unpair = u"Unpair POS"_s,
        .newCode = u"New code"_s,
        .portBusy = u"Could not open the port. Close the other copy of the app."_s,
        .done = u"Done"_s,
        .hello = u"Hello, "_s,
        .bonusPoints = u"Bonus points"_s,
        .cashback = u"Cashback"_s,
        .paidCash = u"Paid in cash"_s,
        .paidCard = u"Paid by card"_s,
        .paidBonus = u"Paid with points"_s,
        .kg = u"kg"_s,
    };
    return texts;
}

// Same construction as the English record. Its initializer must keep the header's field order, as
// must every language's.
const Strings &Strings::russian()
{
    static const Strings texts {
        .welcome = u"Добро пожаловать!"_s,
        .yourOrder = u"Ваш заказ"_s,
        .orderNo = u"Заказ №"_s,
        .subtotal = u"Сумма"_s,
        .discount = u"Скидка"_s,
        .service = u"Обслуживание"_s,
        .total = u"Итого"_s,
        .thankYou = u"Спасибо!"_s,
        .paid = u"Оплачено"_s,
        .waitingForPos = u"Экран ждёт подключения кассы"_s,
        .pairingHint = u"На кассе Orbeck: меню функций → «Экран гостя» → отсканируйте QR или введите адрес и код."_s,
        .address = u"Адрес"_s,
        .code = u"Код"_s,
        .noConnection = u"Нет связи с кассой"_s,
        .settingsTitle = u"Настройки экрана"_s,
        .displayName = u"Название экрана"_s,
        .welcomeText = u"Приветствие"_s,
        .color = u"Цвет"_s,
        .paidSeconds = u"Показывать «Спасибо», сек"_s,
        .fullscreen = u"Во весь экран"_s,
        .autostart = u"Запускать вместе с Windows"_s,
        .paired = u"Привязан к кассе"_s,
        .notPaired = u"Не привязан"_s,
        .unpair = u"Отвязать кассу"_s,
        .newCode = u"Новый код"_s,
        .portBusy = u"Не удалось открыть порт. Закройте другую копию приложения."_s,
        .done = u"Готово"_s,
        .hello = u"Здравствуйте, "_s,
        .bonusPoints = u"Бонусы"_s,
        .cashback = u"Кешбэк"_s,
        .paidCash = u"Оплачено наличными"_s,
        .paidCard = u"Оплачено картой"_s,
        .paidBonus = u"Оплачено бонусами"_s,
        .kg = u"кг"_s,
    };
    return texts;
}

// The Ukrainian record, also built once on first use. of() reaches it by two codes, "ua" and "uk".
const Strings &Strings::ukrainian()
{
    static const Strings texts {
        .welcome = u"Ласкаво просимо!"_s,
        .yourOrder = u"Ваше замовлення"_s,
        .orderNo = u"Замовлення №"_s,
        .subtotal = u"Сума"_s,
        .discount = u"Знижка"_s,
        .service = u"Обслуговування"_s,
        .total = u"Разом"_s,
        .thankYou = u"Дякуємо!"_s,
        .paid = u"Сплачено"_s,
        .waitingForPos = u"Екран чекає на підключення каси"_s,
        .pairingHint = u"На касі Orbeck: меню функцій → «Екран гостя» → відскануйте QR або введіть адресу й код."_s,
        .address = u"Адреса"_s,
        .code = u"Код"_s,
        .noConnection = u"Немає зв'язку з касою"_s,
        .settingsTitle = u"Налаштування екрана"_s,
        .displayName = u"Назва екрана"_s,
        .welcomeText = u"Привітання"_s,
        .color = u"Колір"_s,
        .paidSeconds = u"Показувати «Дякуємо», сек"_s,
        .fullscreen = u"На весь екран"_s,
        .autostart = u"Запускати разом з Windows"_s,
        .paired = u"Прив'язаний до каси"_s,
        .notPaired = u"Не прив'язаний"_s,
        .unpair = u"Відв'язати касу"_s,
        .newCode = u"Новий код"_s,
        .portBusy = u"Не вдалося відкрити порт. Закрийте іншу копію застосунку."_s,
        .done = u"Готово"_s,
        .hello = u"Вітаємо, "_s,
        .bonusPoints = u"Бонуси"_s,
        .cashback = u"Кешбек"_s,
        .paidCash = u"Сплачено готівкою"_s,
        .paidCard = u"Сплачено карткою"_s,
        .paidBonus = u"Сплачено бонусами"_s,
        .kg = u"кг"_s,
    };
    return texts;
}

// The Polish record, built once like the others. The separator at the end of orderNo is a space
// here, so "nr " reads correctly before a number.
const Strings &Strings::polish()
{
    static const Strings texts {
        .welcome = u"Witamy!"_s,
        .yourOrder = u"Twoje zamówienie"_s,
        .orderNo = u"Zamówienie nr "_s,
        .subtotal = u"Suma"_s,
        .discount = u"Rabat"_s,
        .service = u"Obsługa"_s,
        .total = u"Razem"_s,
        .thankYou = u"Dziękujemy!"_s,
        .paid = u"Zapłacono"_s,
        .waitingForPos = u"Ekran czeka na połączenie z kasą"_s,
        .pairingHint = u"Na kasie Orbeck: menu funkcji → „Ekran klienta” → zeskanuj kod QR lub wpisz adres i kod."_s,
        .address = u"Adres"_s,
        .code = u"Kod"_s,
        .noConnection = u"Brak połączenia z kasą"_s,
        .settingsTitle = u"Ustawienia ekranu"_s,
        .displayName = u"Nazwa ekranu"_s,
        .welcomeText = u"Powitanie"_s,
        .color = u"Kolor"_s,
        .paidSeconds = u"Pokazuj „Dziękujemy”, s"_s,
        .fullscreen = u"Pełny ekran"_s,
        .autostart = u"Uruchamiaj z systemem Windows"_s,
        .paired = u"Połączony z kasą"_s,
        .notPaired = u"Niepołączony"_s,
        .unpair = u"Odłącz kasę"_s,
        .newCode = u"Nowy kod"_s,
        .portBusy = u"Nie udało się otworzyć portu. Zamknij drugą kopię aplikacji."_s,
        .done = u"Gotowe"_s,
        .hello = u"Witaj, "_s,
        .bonusPoints = u"Punkty"_s,
        .cashback = u"Cashback"_s,
        .paidCash = u"Zapłacono gotówką"_s,
        .paidCard = u"Zapłacono kartą"_s,
        .paidBonus = u"Zapłacono punktami"_s,
        .kg = u"kg"_s,
    };
    return texts;
}

// The Estonian record, built once like the others. of() reaches it by two codes, "et" and "ee".
const Strings &Strings::estonian()
{
    static const Strings texts {
        .welcome = u"Tere tulemast!"_s,
        .yourOrder = u"Teie tellimus"_s,
        .orderNo = u"Tellimus nr "_s,
        .subtotal = u"Summa"_s,
        .discount = u"Allahindlus"_s,
        .service = u"Teenindustasu"_s,
        .total = u"Kokku"_s,
        .thankYou = u"Aitäh!"_s,
        .paid = u"Makstud"_s,
        .waitingForPos = u"Ekraan ootab kassa ühendamist"_s,
        .pairingHint = u"Orbeck kassas: funktsioonide menüü → „Kliendiekraan” → skaneeri QR või sisesta aadress ja kood."_s,
        .address = u"Aadress"_s,
        .code = u"Kood"_s,
        .noConnection = u"Kassaga puudub ühendus"_s,
        .settingsTitle = u"Ekraani seaded"_s,
        .displayName = u"Ekraani nimi"_s,
        .welcomeText = u"Tervitus"_s,
        .color = u"Värv"_s,
        .paidSeconds = u"Näita „Aitäh”, sek"_s,
        .fullscreen = u"Täisekraan"_s,
        .autostart = u"Käivita koos Windowsiga"_s,
        .paired = u"Seotud kassaga"_s,
        .notPaired = u"Sidumata"_s,
        .unpair = u"Eemalda kassa"_s,
        .newCode = u"Uus kood"_s,
        .portBusy = u"Porti ei õnnestunud avada. Sulge rakenduse teine koopia."_s,
        .done = u"Valmis"_s,
        .hello = u"Tere, "_s,
        .bonusPoints = u"Boonuspunktid"_s,
        .cashback = u"Rahatagastus"_s,
        .paidCash = u"Makstud sularahas"_s,
        .paidCard = u"Makstud kaardiga"_s,
        .paidBonus = u"Makstud punktidega"_s,
        .kg = u"kg"_s,
    };
    return texts;
}

// Codes are compared in full, so "ru-RU" or "RU" do not match and get English, as does an empty
// code.
const Strings &Strings::of(const QString &code)
{
    if (code == u"ru")
        return russian();
    if (code == u"ua" || code == u"uk")
        return ukrainian();
    if (code == u"pl")
        return polish();
    if (code == u"et" || code == u"ee")
        return estonian();
    return english();
}
