/*
 * Checks the language records returned by Strings. It tests which codes select which language,
 * that each record fills all its texts, and selected texts whose spaces and punctuation must stay
 * exactly as written. allTexts reads every property Strings declares through Qt's meta-object
 * system. A text added to the gadget is therefore counted and checked without changing the loop.
 */
#include "i18n/languagestrings.h"

#include <QMetaProperty>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QStringList allTexts(const Strings &strings)
{
    QStringList texts;
    const QMetaObject &meta = Strings::staticMetaObject;
    // Starting at propertyOffset skips inherited properties, so only those Strings declares itself
    // are read.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        texts.append(meta.property(i).readOnGadget(&strings).toString());
    return texts;
}

} // namespace

class TestStrings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mapping_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("welcome");
        QTest::newRow("ru") << u"ru"_s << u"Добро пожаловать!"_s;
        QTest::newRow("uk") << u"uk"_s << u"Ласкаво просимо!"_s;
        // ua and ee are accepted as aliases of uk and et.
        QTest::newRow("ua") << u"ua"_s << u"Ласкаво просимо!"_s;
        QTest::newRow("pl") << u"pl"_s << u"Witamy!"_s;
        QTest::newRow("et") << u"et"_s << u"Tere tulemast!"_s;
        QTest::newRow("ee") << u"ee"_s << u"Tere tulemast!"_s;
        QTest::newRow("en") << u"en"_s << u"Welcome!"_s;
        // Matching is exact. Empty, upper-case, space-padded, region-suffixed and unknown codes
        // all fall back to English.
        QTest::newRow("empty") << QString() << u"Welcome!"_s;
        QTest::newRow("capitals") << u"RU"_s << u"Welcome!"_s;
        QTest::newRow("spaces") << u" ru"_s << u"Welcome!"_s;
        QTest::newRow("region") << u"ru-RU"_s << u"Welcome!"_s;
        QTest::newRow("underscore region") << u"uk_UA"_s << u"Welcome!"_s;
        QTest::newRow("other") << u"de"_s << u"Welcome!"_s;
    }

    void mapping()
    {
        QFETCH(QString, code);
        QFETCH(QString, welcome);
        QCOMPARE(Strings::of(code).welcome, welcome);
    }

    void everyRecordIsComplete_data()
    {
        QTest::addColumn<QString>("code");
        // Each language once; the aliases ua and ee are left out.
        for (const char *code : { "en", "ru", "uk", "pl", "et" })
            QTest::newRow(code) << QString::fromLatin1(code);
    }

    void everyRecordIsComplete()
    {
        QFETCH(QString, code);
        const QStringList texts = allTexts(Strings::of(code));
        // Each record must hold exactly 34 texts, so adding or removing a Strings property changes
        // this count.
        QCOMPARE(texts.size(), 34);
        for (const QString &text : texts)
            QVERIFY2(!text.isEmpty(), qPrintable(code));
        // Only the greeting and the order number prefix may end in a space.
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (texts[i].endsWith(u' '))
                QVERIFY2(texts[i] == Strings::of(code).hello || texts[i] == Strings::of(code).orderNo,
                         qPrintable(texts[i]));
        }
        // The greeting must end in a comma followed by a space.
        QVERIFY(Strings::of(code).hello.endsWith(u", "_s));
        // The pairing hint must contain exactly two arrows.
        QCOMPARE(Strings::of(code).pairingHint.count(QChar(0x2192)), 2);
    }

    void spacesAndMarksAsWritten()
    {
        // The end of the prefix differs by language: English, Russian and Ukrainian end in a sign,
        // Polish and Estonian in a space.
        QCOMPARE(Strings::english().orderNo, u"Order #"_s);
        QCOMPARE(Strings::russian().orderNo, u"Заказ №"_s);
        QCOMPARE(Strings::ukrainian().orderNo, u"Замовлення №"_s);
        QCOMPARE(Strings::polish().orderNo, u"Zamówienie nr "_s);
        QCOMPARE(Strings::estonian().orderNo, u"Tellimus nr "_s);
        // The quotation marks differ by language: curly double quotes in English, guillemets in
        // Russian, and a low-opening pair in Polish.
        QCOMPARE(Strings::english().pairingHint,
                 u"On the Orbeck POS: functions menu \u2192 \u201CLumaro\u201D \u2192 scan the QR or enter the address and code."_s);
        QCOMPARE(Strings::russian().pairingHint,
                 u"На кассе Orbeck: меню функций \u2192 \u00ABЭкран гостя\u00BB \u2192 отсканируйте QR или введите адрес и код."_s);
        QCOMPARE(Strings::polish().paidSeconds, u"Pokazuj \u201EDziękujemy\u201D, s"_s);
        // Ukrainian uses a plain ASCII apostrophe in these texts.
        QCOMPARE(Strings::ukrainian().noConnection, u"Немає зв'язку з касою"_s);
        QCOMPARE(Strings::ukrainian().paired, u"Прив'язаний до каси"_s);
        QCOMPARE(Strings::estonian().cashback, u"Rahatagastus"_s);
        QCOMPARE(Strings::english().paidSeconds, u"Show \u201CThank you\u201D, sec"_s);
        QCOMPARE(Strings::english().kg, u"kg"_s);
        QCOMPARE(Strings::russian().kg, u"кг"_s);
    }
};

QTEST_GUILESS_MAIN(TestStrings)
#include "tst_strings.moc"
