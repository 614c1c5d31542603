/*
 * Exercises a shown CatalogSelector through clicks, wheel events, palette reports and changes of
 * project type, then checks how its buttons scale and name themselves. Clicks and wheel turns that
 * move the selection must emit selectedItemChanged; onCurrentCatChanged() and a new project type
 * move it silently. The number sent and received is a palette section, which equals the button's
 * index only while all five buttons have a section. Each test gets a new selector, but the project
 * type and language belong to shared instances and carry over until set again.
 */
#include "TestSupport.h"
#include "BlockTestSupport.h"

#include "core/CommonHelper.h"
#include "core/LanguageChanger.h"
#include "blocks/Specs.h"
#include "editor/CatalogItem.h"
#include "editor/CatalogSelector.h"
#include "widgets/QSizePolicyWidget.h"

#include <QLabel>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

namespace {

// Aims at the widget's centre and fills only the angle delta, where a negative value is a turn
// towards the user. sendEvent() returns after the event is handled, so a caller can check the
// selection on its next line.
void turnWheel(QWidget* widget, int delta)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(at, widget->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Qt Test calls initTestCase() once, and init() and cleanup() around each test and around each row
// that a _data() slot supplies, so no row sees the selection an earlier one left.
class TestCatalogSelector : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_tables = std::make_unique<QuorinTest::BlockTables>();
    }

    void init()
    {
        // commonPaletteButtons() leaves the shared project type at 8, so it is set again here,
        // before the selector is built, to start each test with five visible buttons.
        CommonHelper::getInstance()->setProjectType(27);
        m_selector = std::make_unique<CatalogSelector>(nullptr);
        m_selector->resize(176, 600);
        m_selector->show();
        // isVisible() is true only when the parents are shown too, and the click and size checks
        // need a laid-out window, so nothing starts before it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_selector.get()));
    }

    void cleanup()
    {
        m_selector.reset();
    }

    void firstButtonSelectedAtStart()
    {
        const QList<CatalogItem*>& items = m_selector->items();
        QCOMPARE(items.size(), 5);
        QList<int> ids;
        for (CatalogItem* item : items)
            ids.append(item->id());
        // The order matters as much as the ids: the other tests address buttons by index, so 6 and
        // 8 have to stay at 3 and 4.
        QCOMPARE(ids, (QList<int>{201, 202, 203, 6, 8}));
        QCOMPARE(m_selector->selectedItem(), items.first());
        QVERIFY(items.first()->isChecked() && items.first()->m_pArrowButton->isChecked());
        for (int i = 1; i < items.size(); ++i)
            QVERIFY(!items.at(i)->isChecked() && !items.at(i)->m_pArrowButton->isChecked());
    }

    void clicksSelectOnce()
    {
        QSignalSpy selected(m_selector.get(), &CatalogSelector::selectedItemChanged);
        CatalogItem* third = m_selector->items().at(2);
        QTest::mouseClick(third, Qt::LeftButton);
        QCOMPARE(selected.count(), 1);
        // takeFirst() also empties the spy, so the next count covers only what happens after this
        // step.
        QCOMPARE(selected.takeFirst().first().toInt(), 2);
        QVERIFY(!m_selector->items().first()->isChecked());
        QVERIFY(!m_selector->items().first()->m_pArrowButton->isChecked());

        // Again on the selected one: no signal, it stays checked with its arrow.
        QTest::mouseClick(third, Qt::LeftButton);
        QCOMPARE(selected.count(), 0);
        QVERIFY(third->isChecked() && third->m_pArrowButton->isChecked());

        // The arrow selects its button as the button does.
        CatalogItem* fifth = m_selector->items().at(4);
        QTest::mouseClick(fifth->m_pArrowButton, Qt::LeftButton);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.takeFirst().first().toInt(), 4);
        QVERIFY(fifth->isChecked() && fifth->m_pArrowButton->isChecked());
        QVERIFY(!third->isChecked() && !third->m_pArrowButton->isChecked());
    }

    // Each row gives the button to start from, the wheel delta, the button expected and whether a
    // signal is due. From 1, a delta of -120 leads to 2; from 4 the same delta has nowhere to go,
    // so the selection stays and nothing is emitted instead of wrapping round to 0.
    void wheelSteps_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("emitted");
        QTest::newRow("towards the user") << 1 << -120 << 2 << true;
        QTest::newRow("away from the user") << 3 << 120 << 2 << true;
        QTest::newRow("towards the user on the last") << 4 << -120 << 4 << false;
        QTest::newRow("away from the user on the first") << 0 << 120 << 0 << false;
        QTest::newRow("no delta counts as towards") << 0 << 0 << 1 << true;
    }

    void wheelSteps()
    {
        QFETCH(int, start);
        QFETCH(int, delta);
        QFETCH(int, expected);
        QFETCH(bool, emitted);
        // Puts the selection at the row's start before the spy exists, so the count below belongs
        // to the wheel alone.
        m_selector->onCurrentCatChanged(start);
        QSignalSpy selected(m_selector.get(), &CatalogSelector::selectedItemChanged);
        turnWheel(m_selector.get(), delta);
        QCOMPARE(m_selector->selectedItem(), m_selector->items().at(expected));
        QCOMPARE(selected.count(), emitted ? 1 : 0);
        if (emitted)
            QCOMPARE(selected.first().first().toInt(), expected);
    }

    void paletteReportsAreFollowedSilently()
    {
        QSignalSpy selected(m_selector.get(), &CatalogSelector::selectedItemChanged);
        m_selector->onCurrentCatChanged(3);
        QCOMPARE(m_selector->selectedItem(), m_selector->items().at(3));
        QVERIFY(m_selector->items().at(3)->m_pArrowButton->isChecked());
        // With five sections the valid reports are 0 to 4: -1 lies just below, 5 just above and 40
        // far beyond. Each must leave section 3 selected rather than clear it or clamp it to an
        // end.
        for (int index : {-1, 5, 40})
            m_selector->onCurrentCatChanged(index);
        QCOMPARE(m_selector->selectedItem(), m_selector->items().at(3));
        QCOMPARE(selected.count(), 0);
    }

    // Which palette section each button leads to, for the palettes of the robot families and
    // for the common palette of the models without robot blocks.
    void sectionsOfPalettes_data()
    {
        QTest::addColumn<QVector<int>>("palette");
        QTest::addColumn<QVector<int>>("sections");
        QTest::newRow("Tarsel 0") << QVector<int>{201, 202, 203, 6, 8} << QVector<int>{0, 1, 2, 3, 4};
        QTest::newRow("Tarsel 5") << QVector<int>{211, 212, 213, 6, 8} << QVector<int>{0, 1, 2, 3, 4};
        QTest::newRow("Tarsel 9") << QVector<int>{221, 222, 223, 6, 8} << QVector<int>{0, 1, 2, 3, 4};
        // Every button gets the position of its category in the palette, or -1 without one. Here 6
        // stands at position 0 and 8 at 1, so buttons 3 and 4 lead to sections 0 and 1 and the
        // first three lead nowhere.
        QTest::newRow("common") << QVector<int>{6, 8} << QVector<int>{-1, -1, -1, 0, 1};
        QTest::newRow("none") << QVector<int>{} << QVector<int>{-1, -1, -1, -1, -1};
    }
    void sectionsOfPalettes()
    {
        QFETCH(QVector<int>, palette);
        QFETCH(QVector<int>, sections);
        QCOMPARE(CatalogSelector::sectionsOf(palette), sections);
    }

    // With the common palette only its two buttons show; clicks, the wheel and the palette's
    // reports go by section.
    void commonPaletteButtons()
    {
        // Made before the project type changes, so the zero count below also proves that switching
        // palettes emits nothing.
        QSignalSpy selected(m_selector.get(), &CatalogSelector::selectedItemChanged);
        CommonHelper::getInstance()->setProjectType(12);
        const QList<CatalogItem*>& items = m_selector->items();
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(items.at(i)->isVisible(), i >= 3);
        // Section 0 was selected under button 0; the section is kept and its button is now number
        // 3.
        QCOMPARE(m_selector->selectedItem(), items.at(3));
        QCOMPARE(selected.count(), 0);

        turnWheel(m_selector.get(), -120);
        QCOMPARE(m_selector->selectedItem(), items.at(4));
        // The signal carries section 1, though the button now selected has index 4.
        QCOMPARE(selected.takeFirst().first().toInt(), 1);
        turnWheel(m_selector.get(), -120);
        QCOMPARE(selected.count(), 0);
        QTest::mouseClick(items.at(3), Qt::LeftButton);
        QCOMPARE(selected.takeFirst().first().toInt(), 0);

        m_selector->onCurrentCatChanged(1);
        QCOMPARE(m_selector->selectedItem(), items.at(4));
        // Button 2 exists but is hidden, and this palette has only sections 0 and 1, so a report
        // of 2 is out of range and changes nothing.
        m_selector->onCurrentCatChanged(2);
        QCOMPARE(m_selector->selectedItem(), items.at(4));
        QCOMPARE(selected.count(), 0);

        // A robot model again: the section stays selected, under its own button; a palette,
        // reloaded, reports its own section after this.
        CommonHelper::getInstance()->setProjectType(8);
        for (CatalogItem* item : items)
            QVERIFY(item->isVisible());
        // Section 1 was selected under button 4; with all five buttons back, section and index
        // agree again, so button 1 takes it over.
        QCOMPARE(m_selector->selectedItem(), items.at(1));
        QCOMPARE(selected.count(), 0);
    }

    void partsScaleWithTheButtonWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("label");
        QTest::addColumn<int>("font");
        QTest::addColumn<QSize>("arrow");
        QTest::newRow("narrower than 95") << 60 << 30 << 40 << 12 << QSize(10, 15);
        QTest::newRow("95") << 95 << 30 << 40 << 12 << QSize(10, 15);
        // 176 is midway between the limits 95 and 257, and so are its sizes, with halves dropped:
        // the icon is (30 + 51) / 2 = 40.5, so 40, and the font (12 + 19) / 2 = 15.5, so 15.
        // Outside the limits the sizes stay at those of the nearer one.
        QTest::newRow("176") << 176 << 40 << 60 << 15 << QSize(14, 21);
        QTest::newRow("257") << 257 << 51 << 81 << 19 << QSize(18, 27);
        QTest::newRow("wider than 257") << 400 << 51 << 81 << 19 << QSize(18, 27);
    }

    void partsScaleWithTheButtonWidth()
    {
        QFETCH(int, width);
        QFETCH(int, icon);
        QFETCH(int, label);
        QFETCH(int, font);
        QFETCH(QSize, arrow);
        // Inside a window, where no layout holds the button at its smallest size.
        QWidget window;
        window.resize(500, 200);
        // Declared after its parent window so that it is destroyed first and leaves the window's
        // children; in the other order the window would delete an object that lives on the stack.
        CatalogItem item(6, QString(), QString(), &window);
        item.setGeometry(0, 0, width, 100);
        window.show();
        // Qt holds back the resize event of a hidden widget until it is shown, so the sizes are
        // read only after this.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(item.m_pIconHolder->minimumSize(), QSize(icon, icon));
        QCOMPARE(item.m_pLabel->minimumWidth(), label);
        QCOMPARE(item.m_pLabel->maximumWidth(), label);
        // This font is static and shared with the buttons of the selector that init() made at
        // width 176, so the value has to come from this item's width.
        QCOMPARE(CatalogItem::s_defaultFont.pointSize(), font);
        const int written = item.m_pLabel->font().pixelSize();
        QVERIFY(item.m_pLabel->styleSheet().contains(QStringLiteral("%1px").arg(written)));
        // The name is written at the scale's size where it fits the label whole in the font in use
        // (at the narrow sizes it does in some fonts and not in others), else at the largest size
        // that fits.
        const QRect room = item.m_pLabel->contentsRect();
        // Measures the name in a copy of the label's font at another size, with the same wrapping
        // and centring, and leaves the label as it is. Text too tall or too wide gives a rectangle
        // that reaches outside the room.
        const auto fitsAt = [&item, &room](int pixels) {
            QFont shown = item.m_pLabel->font();
            shown.setPixelSize(pixels);
            return room.contains(
                QFontMetrics(shown).boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, item.m_pLabel->text()));
        };
        QVERIFY(written <= font);
        // Holds in both directions: the full size is used exactly when it fits. Otherwise the size
        // must be the largest that does: if 15 and 14 overflow and 13 fits, 13 is required and 12
        // would fail.
        QCOMPARE(written == font, fitsAt(font));
        if (written < font)
            QVERIFY(fitsAt(written) && !fitsAt(written + 1));
        QCOMPARE(item.m_pArrowButton->minimumSize(), arrow);
        // The arrow may widen up to its height, so at button width 95 it ranges from 10 to 15
        // pixels.
        QCOMPARE(item.m_pArrowButton->maximumWidth(), arrow.height());
    }

    // At the column sizes the main window gives it, in every language, every name shows whole
    // inside its label, all in one size.
    void namesNeverClipped_data()
    {
        QTest::addColumn<QSize>("size");
        // Passed as int, so the enum needs no meta type for the test table; the test casts it
        // back.
        QTest::addColumn<int>("language");
        for (const QSize& size : {QSize(95, 400), QSize(127, 547), QSize(182, 677), QSize(256, 940), QSize(300, 500)}) {
            for (int language : {LanguageChanger::English, LanguageChanger::SChinese, LanguageChanger::TChinese})
                QTest::newRow(qPrintable(QStringLiteral("%1 x %2, language %3").arg(size.width()).arg(size.height()).arg(language)))
                    << size << language;
        }
    }
    void namesNeverClipped()
    {
        QFETCH(QSize, size);
        QFETCH(int, language);
        LanguageChanger::getInstance()->setLanguage(static_cast<LanguageChanger::eLanguage>(language));
        m_selector->resize(size);
        m_selector->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_selector.get()));
        // Collects the distinct pixel sizes: one entry at the end means that a long name which had
        // to shrink took the other four down with it.
        QSet<int> sizes;
        for (CatalogItem* item : m_selector->items()) {
            QLabel* label = item->m_pLabel;
            const QRect room = label->contentsRect();
            const QRect text =
                label->fontMetrics().boundingRect(room, Qt::AlignCenter | Qt::TextWordWrap, label->text());
            QVERIFY2(room.contains(text), qPrintable(QStringLiteral("'%1' needs %2 x %3 in %4 x %5")
                                                         .arg(label->text()).arg(text.width()).arg(text.height())
                                                         .arg(room.width()).arg(room.height())));
            sizes.insert(label->font().pixelSize());
        }
        QCOMPARE(sizes.size(), 1);
        // The language outlives this selector, so it is put back for the tests that follow.
        LanguageChanger::getInstance()->setLanguage(LanguageChanger::English);
    }

    void namesFollowTheLanguage()
    {
        LanguageChanger* languages = LanguageChanger::getInstance();
        QStringList names;
        // English comes last so that names.last() can be compared with fixed text. The labels are
        // read straight after setLanguage(), with no event loop between, so the change has to
        // reach them within that call.
        for (auto language : {LanguageChanger::SChinese, LanguageChanger::English}) {
            languages->setLanguage(language);
            QStringList shown;
            for (CatalogItem* item : m_selector->items()) {
                QCOMPARE(item->m_pLabel->text(), Specs::nameForCategory(item->id()));
                shown.append(item->m_pLabel->text());
            }
            names.append(shown.join(QLatin1Char('|')));
        }
        languages->setLanguage(LanguageChanger::English);
        QCOMPARE(names.last(), QStringLiteral("Motion|Acousto-optic|Sense|Control|Math"));
        QVERIFY(names.first() != names.last());
    }

private:
    // Made once and kept for the whole run, while the selector below is replaced for each test;
    // being declared first, the tables are also destroyed last.
    std::unique_ptr<QuorinTest::BlockTables> m_tables;
    std::unique_ptr<CatalogSelector> m_selector;
};

// The Q_OBJECT class is declared in this source file and not in a header, so its moc output is
// included right after; Qt Test finds the slots to run through it.
QUORIN_TEST_MAIN(TestCatalogSelector)
#include "tst_catalogselector.moc"
