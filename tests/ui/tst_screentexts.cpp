/*
 * Checks the text and decision helpers behind the guest screens without opening a window. Each
 * data-driven case has a _data method that builds rows of inputs with an expected result, and a
 * slot that fetches one row at a time and compares the helper's output with it. Two small helpers
 * build a DisplayOrder with an optional client and a DisplayClient from its four fields, which
 * keeps the rows short. The OrderViewModel cases use QSignalSpy to show that growing or shrinking
 * the item list edits rows in place and never resets the lines model.
 */
#include "i18n/languagestrings.h"
#include "ui/displayshellstate.h"
#include "ui/idletexts.h"
#include "ui/languagechoice.h"
#include "ui/orderlinesmodel.h"
#include "ui/ordertexts.h"
#include "ui/orderviewmodel.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace ordertexts;

namespace {

// Builds an otherwise default order. Passing nothing leaves the client empty, which is the
// no-client path that the title and badge cases rely on.
DisplayOrder orderWith(std::optional<DisplayClient> client = std::nullopt)
{
    DisplayOrder order;
    order.client = client;
    return order;
}

// Fields go in as name, discount flag, percent and bonus. When isDiscount is false, the badge case
// shows the percent as cashback.
DisplayClient client(bool isDiscount, double percent, double bonus, QString name = u"Anna"_s)
{
    return DisplayClient { name, isDiscount, percent, bonus };
}

} // namespace

// The texts and choices of the guest screens, worked out away from any window.
class TestScreenTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pairingLinkAndAddresses_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("three addresses") << QStringList { u"192.168.1.20"_s, u"10.0.0.5"_s, u"172.16.3.4"_s }
                                         << u"123456"_s << u"qvk://192.168.1.20:7428?key=123456"_s
                                         << QStringList { u"192.168.1.20:7428"_s, u"10.0.0.5:7428"_s, u"172.16.3.4:7428"_s };
        QTest::newRow("none known yet") << QStringList() << u"654321"_s << u"qvk://127.0.0.1:7428?key=654321"_s
                                        << QStringList { u"127.0.0.1:7428"_s };
        QTest::newRow("no code") << QStringList { u"10.1.1.1"_s } << QString() << u"qvk://10.1.1.1:7428?key="_s
                                 << QStringList { u"10.1.1.1:7428"_s };
    }

    void pairingLinkAndAddresses()
    {
        QFETCH(QStringList, addresses);
        QFETCH(QString, key);
        QFETCH(QString, link);
        QFETCH(QStringList, lines);
        QCOMPARE(pairingLink(addresses, key), link);
        QCOMPARE(addressLines(addresses), lines);
    }

    // The choice runs controller first, then the last used code, then the system's, and each row
    // blanks the earlier ones to reach the next. An unknown code such as de ends in English. The
    // last row shows that a controller code with a region, ru-RU, is taken as given and gives
    // English: it does not fall through to the usable last code ru.
    void languageChoice_data()
    {
        QTest::addColumn<QString>("controller");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("welcome");
        QTest::newRow("the till's first") << u"uk"_s << u"pl"_s << u"ru"_s << u"Ласкаво просимо!"_s;
        QTest::newRow("then the last one") << QString() << u"pl"_s << u"ru"_s << u"Witamy!"_s;
        QTest::newRow("then the system's") << QString() << QString() << u"et"_s << u"Tere tulemast!"_s;
        QTest::newRow("system outside the five") << QString() << QString() << u"de"_s << u"Welcome!"_s;
        QTest::newRow("region is not stripped") << u"ru-RU"_s << u"ru"_s << u"ru"_s << u"Welcome!"_s;
    }

    // The chosen code is checked through the welcome string of its Strings, so a wrong choice
    // shows up as a different greeting.
    void languageChoice()
    {
        QFETCH(QString, controller);
        QFETCH(QString, last);
        QFETCH(QString, system);
        QFETCH(QString, welcome);
        QCOMPARE(Strings::of(chooseLanguage(controller, last, system)).welcome, welcome);
    }

    // Whatever the machine's locale, systemLanguage must return a bare code with no region
    // separator, because chooseLanguage does not strip regions itself.
    void systemLanguageIsBare()
    {
        const QString code = systemLanguage();
        QVERIFY(!code.contains(u'_') && !code.contains(u'-'));
    }

    // An order with no number gives an empty number text rather than a bare prefix. The title
    // changes from the generic heading to a greeting once a client is set, and the client's name
    // is used as given.
    void titleAndNumber()
    {
        const Strings &en = Strings::english();
        DisplayOrder order = orderWith();
        QCOMPARE(title(order, en), u"Your order"_s);
        QCOMPARE(number(order, en), QString());
        order.number = u"57"_s;
        QCOMPARE(number(order, en), u"Order #57"_s);
        QCOMPARE(number(order, Strings::polish()), u"Zamówienie nr 57"_s);
        order.client = client(false, 0, 0, u"Олена"_s);
        QCOMPARE(title(order, Strings::russian()), u"Здравствуйте, Олена!"_s);
    }

    // Only lowercase kg counts as weighed: the quantity gets three decimals and the language's
    // unit word, and the price is shown per unit. Any other unit, KG included, prints the quantity
    // without trailing zeros, so 0.5 stays 0.5 and 0.3333 becomes 0.333, with the price at two
    // decimals. Under English, $ goes before the amount and € after it, and an empty currency
    // leaves the bare number.
    void lineDetail_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("qty");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("detail");
        QTest::newRow("count") << u"pcs"_s << 2.0 << 4.5 << u"$"_s << u"en"_s << u"2 \u00D7 $4.50"_s;
        QTest::newRow("weighed") << u"kg"_s << 0.5 << 12.0 << u"₴"_s << u"uk"_s << u"0.500 кг \u00D7 12.00 ₴/кг"_s;
        QTest::newRow("KG is a plain unit") << u"KG"_s << 0.5 << 12.0 << QString() << u"en"_s << u"0.5 \u00D7 12.00"_s;
        QTest::newRow("no unit, fraction") << QString() << 0.3333 << 3.0 << u"€"_s << u"en"_s << u"0.333 \u00D7 3.00 €"_s;
    }

    void lineDetail()
    {
        QFETCH(QString, unit);
        QFETCH(double, qty);
        QFETCH(double, price);
        QFETCH(QString, currency);
        QFETCH(QString, lang);
        QFETCH(QString, detail);
        // The name and the trailing field do not appear in any expected detail text, so fixed
        // values fill them.
        const DisplayItem item { u"x"_s, qty, price, unit, 0 };
        QCOMPARE(ordertexts::lineDetail(item, Strings::of(lang), currency), detail);
    }

    // A discount client shows only the discount, and nothing at all when the percent is 0, even
    // with a bonus balance. A bonus client always shows the balance, even 0.00. When a percent
    // such as 2.5 is given, cashback is added after a middle dot.
    void clientBadge_data()
    {
        QTest::addColumn<bool>("isDiscount");
        QTest::addColumn<double>("percent");
        QTest::addColumn<double>("bonus");
        QTest::addColumn<QString>("badge");
        QTest::newRow("discount") << true << 5.0 << 0.0 << u"Discount 5%"_s;
        QTest::newRow("discount of 0 shows nothing") << true << 0.0 << 10.0 << QString();
        QTest::newRow("bonus of 0 still shows") << false << 0.0 << 0.0 << u"Bonus points: $0.00"_s;
        QTest::newRow("bonus and cashback") << false << 2.5 << 12.0 << u"Bonus points: $12.00 \u00B7 Cashback 2.5%"_s;
    }

    void clientBadge()
    {
        QFETCH(bool, isDiscount);
        QFETCH(double, percent);
        QFETCH(double, bonus);
        QFETCH(QString, badge);
        const DisplayOrder order = orderWith(client(isDiscount, percent, bonus));
        QCOMPARE(ordertexts::clientBadge(order, Strings::english(), u"$"_s), badge);
        // Without a client the badge must be empty, and every row checks this as well.
        QCOMPARE(ordertexts::clientBadge(orderWith(), Strings::english(), u"$"_s), QString());
    }

    // With the subtotal fixed at 100, no rows appear unless the discount sum or the tip is
    // non-zero. Then Subtotal leads, Discount follows with a true minus sign and carries the
    // percent in its label only when one is set, and Service comes last. A percent with no sum
    // adds nothing, so the sum decides whether the discount row exists.
    void totals_data()
    {
        QTest::addColumn<double>("discountPercent");
        QTest::addColumn<double>("discountSum");
        QTest::addColumn<double>("tip");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("nothing extra") << 0.0 << 0.0 << 0.0 << QStringList();
        QTest::newRow("tip only") << 0.0 << 0.0 << 5.0 << QStringList { u"Subtotal|$100.00"_s, u"Service|$5.00"_s };
        QTest::newRow("discount with percent")
            << 12.5 << 12.5 << 0.0 << QStringList { u"Subtotal|$100.00"_s, u"Discount 12.5%|\u2212$12.50"_s };
        QTest::newRow("discount without percent") << 0.0 << 3.0 << 0.0
                                                  << QStringList { u"Subtotal|$100.00"_s, u"Discount|\u2212$3.00"_s };
        QTest::newRow("percent but no sum") << 10.0 << 0.0 << 0.0 << QStringList();
        QTest::newRow("all") << 10.0 << 10.0 << 7.0
                             << QStringList { u"Subtotal|$100.00"_s, u"Discount 10%|\u2212$10.00"_s, u"Service|$7.00"_s };
    }

    void totals()
    {
        QFETCH(double, discountPercent);
        QFETCH(double, discountSum);
        QFETCH(double, tip);
        QFETCH(QStringList, rows);
        DisplayOrder order;
        order.subtotal = 100;
        order.discountPercent = discountPercent;
        order.discountSum = discountSum;
        order.tip = tip;
        QStringList shown;
        // Each row is flattened to label|amount so that the whole list compares in one step.
        for (const TotalsRow &row : totalsRows(order, Strings::english(), u"$"_s))
            shown.append(row.label + u'|' + row.amount);
        QCOMPARE(shown, rows);
    }

    // The method line matches only lowercase cash, card and bonus; Cash in capitals and an empty
    // method give the generic paid line. A paidTotal of 0 falls back to the order total, so the
    // last row shows 99.00. The headline adds the client's name when there is one.
    void paid_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<double>("paidTotal");
        QTest::addColumn<QString>("clientName");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("line");
        QTest::newRow("cash") << u"cash"_s << 12.5 << QString() << u"en"_s << u"Thank you!"_s << u"Paid in cash: 12.50 UAH"_s;
        QTest::newRow("card, client") << u"card"_s << 12.5 << u"Anna"_s << u"en"_s << u"Thank you, Anna!"_s
                                      << u"Paid by card: 12.50 UAH"_s;
        QTest::newRow("bonus") << u"bonus"_s << 12.5 << QString() << u"ru"_s << u"Спасибо!"_s
                               << u"Оплачено бонусами: 12.50 UAH"_s;
        QTest::newRow("Cash in capitals") << u"Cash"_s << 12.5 << QString() << u"en"_s << u"Thank you!"_s
                                          << u"Paid: 12.50 UAH"_s;
        QTest::newRow("no paid total") << QString() << 0.0 << u"Jan"_s << u"pl"_s << u"Dziękujemy, Jan!"_s
                                       << u"Zapłacono: 99.00 UAH"_s;
    }

    void paid()
    {
        QFETCH(QString, method);
        QFETCH(double, paidTotal);
        QFETCH(QString, clientName);
        QFETCH(QString, lang);
        QFETCH(QString, headline);
        QFETCH(QString, line);
        DisplayOrder order;
        order.total = 99;
        order.paidTotal = paidTotal;
        order.paidMethod = method;
        if (!clientName.isEmpty())
            order.client = client(false, 0, 0, clientName);
        QCOMPARE(paidHeadline(order, Strings::of(lang)), headline);
        QCOMPARE(paidMethodLine(order, Strings::of(lang), u"UAH"_s), line);
    }

    // The named headline must come out the same whether or not thankYou ends in an exclamation
    // mark: Thanks gives Thanks, Anna! just as Thank you! gives Thank you, Anna!.
    void headlineWithoutExclamation()
    {
        Strings plain = Strings::english();
        plain.thankYou = u"Thanks"_s;
        DisplayOrder order = orderWith(client(false, 0, 0));
        QCOMPARE(paidHeadline(order, plain), u"Thanks, Anna!"_s);
    }

    // An order with more items than before inserts only the new rows and emits linesAdded once. An
    // order with fewer items drops rows without emitting linesAdded. No step resets the model. The
    // detail of the inserted row follows the line-detail rules with no unit and no currency, so it
    // reads 2 × 1.50.
    void orderLinesUpdateInPlace()
    {
        OrderViewModel model;
        QSignalSpy added(&model, &OrderViewModel::linesAdded);
        QSignalSpy inserted(model.lines(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(model.lines(), &QAbstractItemModel::modelReset);
        DisplayOrder order;
        order.items = { DisplayItem { u"Tea"_s, 1, 2, {}, 2 }, DisplayItem { u"Cake"_s, 1, 3, {}, 3 } };
        model.setOrder(QVariant::fromValue(order));
        QCOMPARE(added.count(), 1);
        QCOMPARE(model.lines()->rowCount(), 2);

        order.items.append(DisplayItem { u"Juice"_s, 2, 1.5, {}, 3 });
        model.setOrder(QVariant::fromValue(order));
        QCOMPARE(added.count(), 2);
        QCOMPARE(inserted.count(), 2);
        // rowsInserted carries parent, first and last, so argument 1 is the first inserted row.
        QCOMPARE(inserted.last().at(1).toInt(), 2); // only the new row is inserted
        QCOMPARE(model.lines()->data(model.lines()->index(2), OrderLinesModel::DetailRole).toString(),
                 u"2 \u00D7 1.50"_s);

        // After Tea is dropped, row 0 must read Cake and two rows must remain, reached through row
        // edits since the reset count stays at zero.
        order.items.removeFirst();
        model.setOrder(QVariant::fromValue(order));
        QCOMPARE(added.count(), 2); // fewer lines do not scroll
        QCOMPARE(model.lines()->rowCount(), 2);
        QCOMPARE(model.lines()->data(model.lines()->index(0), OrderLinesModel::NameRole).toString(), u"Cake"_s);
        QCOMPARE(reset.count(), 0);
    }

    // Menu opens settings on a single press, while main Enter and Select do so only when
    // auto-repeat marks them as held; a held keypad Enter does nothing. With the sheet already
    // open, each opener gives no action, so a held key cannot stack sheets. F11 toggles fullscreen
    // on a first press only, and S opens settings with or without Control.
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("action");
        // The actions are kept as int so that the enum can travel through the QTest data columns.
        const int none = DisplayShellState::NoAction;
        const int settings = DisplayShellState::OpenSettings;
        const int fullscreen = DisplayShellState::ToggleFullscreen;
        const int keypad = Qt::KeypadModifier;
        QTest::newRow("menu key") << int(Qt::Key_Menu) << 0 << false << false << settings;
        QTest::newRow("menu key, sheet open") << int(Qt::Key_Menu) << 0 << false << true << none;
        QTest::newRow("enter pressed once") << int(Qt::Key_Return) << 0 << false << false << none;
        QTest::newRow("enter held") << int(Qt::Key_Return) << 0 << true << false << settings;
        QTest::newRow("enter held, sheet open") << int(Qt::Key_Return) << 0 << true << true << none;
        QTest::newRow("keypad enter held") << int(Qt::Key_Enter) << keypad << true << false << none;
        QTest::newRow("select held") << int(Qt::Key_Select) << 0 << true << false << settings;
        QTest::newRow("F11") << int(Qt::Key_F11) << 0 << false << false << fullscreen;
        QTest::newRow("F11 held repeats nothing") << int(Qt::Key_F11) << 0 << true << false << none;
        QTest::newRow("S") << int(Qt::Key_S) << 0 << false << false << settings;
        QTest::newRow("S with control") << int(Qt::Key_S) << int(Qt::ControlModifier) << false << false << settings;
        QTest::newRow("other key") << int(Qt::Key_A) << 0 << false << false << none;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, repeat);
        QFETCH(bool, open);
        QFETCH(int, action);
        QCOMPARE(DisplayShellState::keyAction(key, modifiers, repeat, open), action);
    }

    // Wide means the width-to-height ratio is strictly above 1.1. 1100x1000 is exactly 1.1 and
    // stays tall, 1101x1000 is 1.101 and turns wide, and 800x600 at about 1.33 is wide.
    void wideOrTall_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("wide");
        QTest::newRow("1920x1080") << QSizeF(1920, 1080) << true;
        QTest::newRow("1080x1920") << QSizeF(1080, 1920) << false;
        QTest::newRow("exactly 1.1") << QSizeF(1100, 1000) << false;
        QTest::newRow("just over 1.1") << QSizeF(1101, 1000) << true;
        QTest::newRow("800x600") << QSizeF(800, 600) << true;
    }

    void wideOrTall()
    {
        QFETCH(QSizeF, size);
        QFETCH(bool, wide);
        OrderViewModel model;
        model.setAreaSize(size);
        QCOMPARE(model.wide(), wide);
    }
};

// No window is needed, so the test runs with a core application only.
QTEST_GUILESS_MAIN(TestScreenTexts)
#include "tst_screentexts.moc"
