/*
 * Checks a run button, a robot info panel and a loading animation by building the real widgets,
 * driving them with events or setters, and reading back signals, style sheets, tool tips and
 * painted pixels. Child widgets are reached through their object names, so renaming one breaks the
 * tests. Painting is checked by rendering into an image and measuring it with the helpers at the
 * top, with tolerances that absorb smoothing. Some tests look only at the built-in pictures and
 * need no widget. Widgets are built afresh in each test.
 */
#include "TestSupport.h"

#include "widgets/DeferredStyleSheet.h"
#include "widgets/GifWidget.h"
#include "core/LanguageChanger.h"
#include "widgets/RobotInfo.h"
#include "widgets/RunButton.h"

#include <QDirIterator>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace {

// Finds a face by its object name, searching all descendants. The result is null when no child has
// that name, and callers use it unchecked, so the name must match exactly.
QPushButton* face(RunButton& button, const char* name)
{
    return button.findChild<QPushButton*>(QString::fromLatin1(name));
}

// Mean difference per channel of two images of the same size, 0 to 255.
double meanDifference(const QImage& a, const QImage& b)
{
    // One common format makes the channel values comparable whatever format the images arrive in.
    // The loops follow the size of the first image, so the second must be at least as large and
    // neither may be empty.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    qint64 sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row);
            const QRgb q = y.pixel(column, row);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    }
    // Alpha is left out of the mean. A single pixel that differs by 30 in red alone gives 30 / (3
    // * 1 * 1) = 10.
    return double(sum) / (3.0 * x.width() * x.height());
}

// The smallest rectangle holding the pixels that pass the test.
QRect boundsOf(const QImage& image, const std::function<bool(QRgb)>& inked)
{
    // Starts as a null rectangle, which adds nothing when united with a pixel. It stays empty if
    // no pixel passes, and callers test for that. Hits at columns 3 and 7 give left 3, right 7 and
    // width 5.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (inked(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// What a child widget paints of itself, on a transparent ground.
QImage paintedAlone(QWidget* widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out DrawWindowBackground, so pixels no widget paints stay
    // transparent and the alpha tests can tell drawing from ground.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills a table first, and the
// slot of the same name without that ending then runs once per row.
class TestTopWidgets : public QObject
{
    Q_OBJECT
private slots:
    // --- run button ---

    void releaseReportsTheFaceShowing()
    {
        RunButton button;
        button.show();
        // The spy has to be connected before the click, because it records only what is emitted
        // afterwards.
        QSignalSpy clicks(&button, &RunButton::buttonClicked);
        QVERIFY(button.isRunFace());

        QTest::mouseClick(face(button, "m_runButton"), Qt::LeftButton);
        QCOMPARE(clicks.size(), 1);
        // Taking the entry out empties the spy, so the next click can again be checked against a
        // count of 1.
        QCOMPARE(clicks.takeFirst().at(0).toBool(), true);
        QVERIFY2(button.isRunFace(), "the receiver, not the button, switches the face");

        // The second call repeats the same value: setRun sets a state and must not toggle, or the
        // run face would be back here.
        button.setRun(false);
        button.setRun(false);
        QVERIFY(!button.isRunFace());
        QVERIFY(face(button, "m_stopButton")->isVisible());
        QTest::mouseClick(face(button, "m_stopButton"), Qt::LeftButton);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.takeFirst().at(0).toBool(), false);

        button.setRun(true);
        QVERIFY(button.isRunFace());
        QVERIFY(face(button, "m_runButton")->isVisible());
    }

    // Leaving the pressed button with the mouse held is a release too.
    void draggingOffThePressedButtonReports()
    {
        RunButton button;
        button.show();
        QSignalSpy clicks(&button, &RunButton::buttonClicked);
        QPushButton* run = face(button, "m_runButton");
        const QPoint inside = run->rect().center();
        // 20 pixels past the right and lower edges, so the point is clearly outside the button.
        const QPoint outside(run->width() + 20, run->height() + 20);
        QMouseEvent press(QEvent::MouseButtonPress, inside, run->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(run, &press);
        QCOMPARE(clicks.size(), 0);
        // A move names no button as its cause but lists the left one as still held. Without that
        // held button it would be plain hovering and not a drag.
        QMouseEvent move(QEvent::MouseMove, outside, run->mapToGlobal(outside), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        // sendEvent delivers before it returns, so the count can be checked at once. It does not
        // take ownership, which is why the events can live on the stack.
        QApplication::sendEvent(run, &move);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.at(0).at(0).toBool(), true);
    }

    void faceStylesUseTheStatePictures()
    {
        RunButton button;
        const QString run = DeferredStyleSheet::wholeSheet(face(button, "m_runButton"));
        const QString stop = DeferredStyleSheet::wholeSheet(face(button, "m_stopButton"));
        // The whole sheet has one rule per line, so four non-empty lines mean one rule for each of
        // the four states.
        QCOMPARE(run.split('\n', Qt::SkipEmptyParts).size(), 4);
        for (const char* picture : {"run_normal.png", "run_hover.png", "run_pressed.png", "run_disable.png"})
            QVERIFY2(run.contains(QLatin1String(picture)), picture);
        for (const char* picture : {"stop_normal.png", "stop_hover.png", "stop_pressed.png", "stop_disabled.png"})
            QVERIFY2(stop.contains(QLatin1String(picture)), picture);
        // The selector carries the object name, which ties the rule to this one face.
        QVERIFY(run.contains(QLatin1String("QPushButton#m_runButton:disabled")));
    }

    // A face rests with its normal and disabled pictures (Qt decodes every picture its sheet
    // names); the first event that can draw another state gives it the whole sheet, drawn as before.
    void faceTakesItsWholeSheetWhenAnotherStateCanShow_data()
    {
        QTest::addColumn<QByteArray>("faceName");
        QTest::addColumn<int>("eventType");
        QTest::newRow("run, pointer enters") << QByteArray("m_runButton") << int(QEvent::Enter);
        QTest::newRow("run, mouse press") << QByteArray("m_runButton") << int(QEvent::MouseButtonPress);
        QTest::newRow("stop, double click") << QByteArray("m_stopButton") << int(QEvent::MouseButtonDblClick);
        QTest::newRow("stop, key press") << QByteArray("m_stopButton") << int(QEvent::KeyPress);
        QTest::newRow("stop, shortcut") << QByteArray("m_stopButton") << int(QEvent::Shortcut);
    }
    void faceTakesItsWholeSheetWhenAnotherStateCanShow()
    {
        QFETCH(QByteArray, faceName);
        QFETCH(int, eventType);
        RunButton button;
        button.resize(144, 124);
        QPushButton* pushButton = face(button, faceName.constData());
        // Splitting on line breaks counts rules: two at rest, normal first and disabled second,
        // against four once the whole sheet is in place.
        const QStringList resting = pushButton->styleSheet().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(resting.size(), 2);
        QVERIFY(resting.at(0).contains(QLatin1String("_normal.png")));
        QVERIFY(resting.at(1).contains(QLatin1String(":disabled")));
        // Size hint and picture are taken before the event, as the reference for showing that the
        // change of sheet alters neither.
        const QSize hint = pushButton->sizeHint();
        const QImage atRest = pushButton->grab().toImage();

        const QPoint inside(10, 10);
        std::unique_ptr<QEvent> event;
        // Qt's handlers cast an event to the class that belongs to its type, so mouse, key and
        // shortcut types need objects of their own classes here and not a bare QEvent.
        switch (eventType) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            event = std::make_unique<QMouseEvent>(QEvent::Type(eventType), inside, pushButton->mapToGlobal(inside),
                                                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            break;
        case QEvent::KeyPress:
            event = std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
            break;
        case QEvent::Shortcut:
            event = std::make_unique<QShortcutEvent>(QKeySequence(Qt::Key_F5), 1);
            break;
        default:
            event = std::make_unique<QEvent>(QEvent::Type(eventType));
        }
        QApplication::sendEvent(pushButton, event.get());
        QCOMPARE(pushButton->styleSheet(), DeferredStyleSheet::wholeSheet(pushButton));
        QCOMPARE(pushButton->styleSheet().split('\n', Qt::SkipEmptyParts).size(), 4);
        QCOMPARE(pushButton->sizeHint(), hint);
        // A press or double click leaves the button down, and it then rightly draws its pressed
        // picture. Only a button that is still up can be compared with the picture taken at rest.
        if (!pushButton->isDown())
            QCOMPARE(pushButton->grab().toImage(), atRest);
    }

    // A checkable button takes its whole sheet when it is checked, at once when it already is.
    void checkedButtonTakesItsWholeSheet()
    {
        const QString resting = QStringLiteral("QPushButton{border-image: url(:/topview/res/images/topview/run_normal.png);}");
        const QString whole =
            resting + QStringLiteral("QPushButton:checked{border-image: url(:/topview/res/images/topview/run_pressed.png);}");
        QPushButton button;
        button.setCheckable(true);
        DeferredStyleSheet::apply(&button, resting, whole);
        QCOMPARE(button.styleSheet(), resting);
        // Checking the button after apply must be noticed by itself, since apply is not called
        // again.
        button.setChecked(true);
        QCOMPARE(button.styleSheet(), whole);

        QPushButton checked;
        checked.setCheckable(true);
        // Checked before apply, so no later change of state will announce it. apply has to look at
        // the current state itself.
        checked.setChecked(true);
        DeferredStyleSheet::apply(&checked, resting, whole);
        QCOMPARE(checked.styleSheet(), whole);
    }

    void toolTipsFollowTheLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("run");
        QTest::addColumn<QString>("stop");
        // Both Chinese rows expect the same stop text, so only the run column tells those two
        // languages apart.
        QTest::newRow("English") << int(LanguageChanger::English) << QStringLiteral("Run") << QStringLiteral("Stop");
        QTest::newRow("traditional") << int(LanguageChanger::TChinese) << QStringLiteral("執行") << QStringLiteral("停止");
        QTest::newRow("simplified") << int(LanguageChanger::SChinese) << QStringLiteral("运行") << QStringLiteral("停止");
    }
    void toolTipsFollowTheLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, run);
        QFETCH(QString, stop);
        // Declared before the button, so it is destroyed after it.
        QuorinTest::SandboxScope sandbox;
        RunButton button;
        // The language is set after the button was built, so the tool tips must change in a live
        // widget. The instance is shared, and the choice stays in force after this test unless
        // something resets it.
        LanguageChanger::getInstance()->setLanguage(static_cast<LanguageChanger::eLanguage>(language));
        QCOMPARE(face(button, "m_runButton")->toolTip(), run);
        QCOMPARE(face(button, "m_stopButton")->toolTip(), stop);
        // The faces are pictures, so retranslating may set a tool tip but must not put text over
        // the picture.
        QVERIFY(face(button, "m_runButton")->text().isEmpty());
        QVERIFY(face(button, "m_stopButton")->text().isEmpty());

        // The owner's reason for the button being off stands in for "Run", also when the button
        // retranslates itself after the owner has set it.
        button.setOffReason(QStringLiteral("why"));
        // Called directly to make the button retranslate while the language stays the same. The
        // reason must survive this, and the stop face must keep its own text.
        button.languageChanged(LanguageChanger::getInstance());
        QCOMPARE(face(button, "m_runButton")->toolTip(), QStringLiteral("why"));
        QCOMPARE(face(button, "m_stopButton")->toolTip(), stop);
        // An empty reason withdraws the override and brings back the text of the current language.
        button.setOffReason(QString());
        QCOMPARE(face(button, "m_runButton")->toolTip(), run);
    }

    // Pictures are drawn at the size they are shown, and at twice that for screens of high
    // density (Qt takes "name@2x.png" there).
    void picturesAtTheirShownSize_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QSize>("shown");
        const QString topview = QStringLiteral(":/topview/res/images/topview/");
        for (const char* face : {"run_normal", "run_hover", "run_pressed", "run_disable", "stop_normal", "stop_hover",
                                 "stop_pressed", "stop_disabled"})
            QTest::newRow(face) << topview + QLatin1String(face) + QStringLiteral(".png") << QSize(144, 124);
        QTest::newRow("name field") << ":/save_dialog/res/images/save_dialog/save_edit.png" << QSize(320, 34);
        QTest::newRow("toast box") << ":/messagedialog/res/images/messagedialog/mymessage_background_white.png"
                                   << QSize(360, 80);
    }
    void picturesAtTheirShownSize()
    {
        QFETCH(QString, picture);
        QFETCH(QSize, shown);
        QCOMPARE(QImage(picture).size(), shown);
        QString sharp = picture;
        sharp.insert(sharp.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
        // The size of a QImage counts stored pixels, so the twin of a 144 x 124 picture must be
        // 288 x 248. A picture that cannot be loaded has size 0 x 0 and fails the comparison.
        QCOMPARE(QImage(sharp).size(), shown * 2);
    }

    // Every built-in picture has its twin at twice the size: without it a screen of high density
    // shows the picture enlarged, blurred or blocky.
    void everyPictureHasItsTwin()
    {
        QStringList l_Missing;
        int l_Pictures = 0;
        QDirIterator l_It(QStringLiteral(":/"), {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
        while (l_It.hasNext()) {
            const QString l_Picture = l_It.next();
            // Walking from the root also meets resources outside the picture folders, and the
            // twins themselves, which have no twin of their own.
            if (!l_Picture.contains(QLatin1String("/res/images/")) || l_Picture.endsWith(QLatin1String("@2x.png")))
                continue;
            ++l_Pictures;
            QString l_Twin = l_Picture;
            // The 4 is the length of ".png", which the name filter guarantees at the end.
            l_Twin.insert(l_Twin.size() - 4, QStringLiteral("@2x"));
            // A twin that is absent loads as a null image of size 0 x 0, so one comparison catches
            // both a missing twin and one of the wrong size.
            if (QImage(l_Twin).size() != QImage(l_Picture).size() * 2)
                l_Missing << l_Picture;
        }
        // Without this lower bound an empty walk would leave the list of missing twins empty and
        // the test would pass without checking anything.
        QVERIFY(l_Pictures > 100);
        QVERIFY2(l_Missing.isEmpty(), qPrintable(l_Missing.join(QLatin1Char('\n'))));
    }

    // Between the two bars of the application's mark only the ground and the white tab show.
    void aboutIconHasNothingBetweenItsBars()
    {
        const QImage icon = QImage(QStringLiteral(":/images/res/images/scratch-icon.png")).convertToFormat(QImage::Format_ARGB32);
        // Positions are given on a grid of 128 and scaled to the real width. For a picture 256
        // wide the unit is 2, so rows 122 to 133 and columns 64 to 191 are checked.
        const double unit = icon.width() / 128.0;
        for (int y = int(61 * unit); y < int(67 * unit); ++y) {
            // The ground is sampled again in each row, left of the checked columns, so a ground
            // that changes from top to bottom is allowed.
            const QRgb ground = icon.pixel(int(16 * unit), y);
            for (int x = int(32 * unit); x < int(96 * unit); ++x) {
                const QRgb c = icon.pixel(x, y);
                // White, the ground, or a blend of the two (the tab's smoothed edge).
                const auto share = [](int value, int from) { return (value - from) / double(255 - from); };
                // The share is 0 at the ground colour and 1 at white. With a ground value of 55, a
                // value of 155 gives 100 / 200 = 0.5.
                const double r = share(qRed(c), qRed(ground));
                const double g = share(qGreen(c), qGreen(ground));
                const double b = share(qBlue(c), qBlue(ground));
                // A true blend moves all three channels by the same share, so they may differ by
                // less than 0.12. Shares of 0.50, 0.52 and 0.49 pass, while 1, 0 and 0 mean a
                // foreign colour. The lower limit rejects pixels darker than the ground.
                const bool blend = qMax(r, qMax(g, b)) - qMin(r, qMin(g, b)) < 0.12 && qMin(r, qMin(g, b)) > -0.05;
                QVERIFY2(blend,
                         qPrintable(QStringLiteral("(%1, %2) %3").arg(x).arg(y).arg(QColor(c).name())));
            }
        }
    }

    // --- robot info ---

    void setInfoShowsPictureAndName_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::newRow("picture") << QStringLiteral(":/robotSelect/res/images/robotSelect/Tarsel_5.png");
        QTest::newRow("no picture") << QString();
    }
    void setInfoShowsPictureAndName()
    {
        QFETCH(QString, picture);
        RobotInfo info;
        info.setInfo(picture, QStringLiteral("Tarsel 5 with a long name"));
        // The icon is fetched as a plain QWidget and its path read through a property, so the test
        // need not know its class.
        const auto* icon = info.findChild<QWidget*>(QStringLiteral("m_pIcon"));
        const auto* frame = info.findChild<QLabel*>(QStringLiteral("m_robotIcon"));
        const auto* name = info.findChild<QLabel*>(QStringLiteral("m_robotName"));
        QCOMPARE(icon->property("picture").toString(), picture);
        QVERIFY(frame->styleSheet().contains(QLatin1String("robot_select.png")));
        QCOMPARE(name->text(), QStringLiteral("Tarsel 5 with a long name"));
        QCOMPARE(frame->toolTip(), QStringLiteral("Tarsel 5 with a long name"));
        QVERIFY(!name->wordWrap());
    }

    // A square picture stays square in a wide area, and the name bar keeps inside the frame.
    void pictureKeepsItsShapeAndBarItsFrame()
    {
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("robot.png"));
        QImage square(60, 60, QImage::Format_ARGB32);
        square.fill(QColor(255, 0, 0));
        // Saved to disk because setInfo takes a path. The temporary folder deletes itself when the
        // test ends.
        QVERIFY(square.save(picture));

        QWidget top;
        auto* info = new RobotInfo(&top);
        info->setInfo(picture, QStringLiteral("Tarsel 5"));
        info->setGeometry(0, 0, 400, 180);
        top.resize(400, 180);
        top.show();
        // Waits until the window is really on screen, so that its layouts have placed the children
        // before anything is measured.
        QVERIFY(QTest::qWaitForWindowExposed(&top));

        const QImage image = paintedAlone(info);
        // The narrow limits accept almost pure red only, which leaves out edge pixels blended with
        // their surroundings by scaling.
        const QRect red = boundsOf(image, [](QRgb c) { return qRed(c) > 240 && qGreen(c) < 20 && qBlue(c) < 20; });
        // Two empty extents would also be equal, so the picture must first be shown to be there.
        QVERIFY(red.width() > 20);
        QVERIFY2(qAbs(red.width() - red.height()) <= 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(red.width()).arg(red.height())));

        const auto* frame = info->findChild<QLabel*>(QStringLiteral("m_robotIcon"));
        const auto* bar = info->findChild<QLabel*>(QStringLiteral("m_robotName"));
        // Cuts the one-pixel row through the widget's middle out of the whole image and returns
        // how far anything is painted in it. The row spans the full width, so left and right
        // remain columns of the info widget.
        const auto extentOfRow = [&](const QWidget* widget) {
            const int y = widget->mapTo(info, widget->rect().center()).y();
            const QImage row = image.copy(0, y, image.width(), 1);
            return boundsOf(row, [](QRgb c) { return qAlpha(c) > 40; });
        };
        const QRect frameRow = extentOfRow(frame);
        const QRect barRow = extentOfRow(bar);
        QVERIFY(!frameRow.isEmpty() && !barRow.isEmpty());
        // The comparison is strict on both sides: a bar ending on the same column as the frame
        // fails.
        QVERIFY2(barRow.left() > frameRow.left() && barRow.right() < frameRow.right(),
                 qPrintable(QStringLiteral("bar %1..%2, frame %3..%4")
                                .arg(barRow.left()).arg(barRow.right()).arg(frameRow.left()).arg(frameRow.right())));
    }

    void nameOverlayFollowsResize()
    {
        RobotInfo info;
        info.show();
        info.resize(300, 200);
        // Lets pending resize and layout work run before the geometry is read.
        QCoreApplication::processEvents();
        const auto* name = info.findChild<QLabel*>(QStringLiteral("m_robotName"));
        const auto overlays = name->findChildren<QLabel*>();
        QCOMPARE(overlays.size(), 1);
        // The overlay is inset 5 pixels at each side: for a name label 300 wide it is 290 wide and
        // covers columns 5 to 294.
        QCOMPARE(overlays.at(0)->geometry(), QRect(5, 0, name->width() - 10, name->height()));
    }

    // --- loading animation ---

    void movieStandsStillUntilStarted()
    {
        GifWidget gif;
        QVERIFY(gif.m_pMovie->isValid());
        QCOMPARE(gif.m_pMovie->fileName(), QStringLiteral(":/images/res/images/loading.gif"));
        QVERIFY(gif.m_pMovie->frameCount() > 1);
        QCOMPARE(gif.m_pMovie->state(), QMovie::NotRunning);

        QSignalSpy frames(gif.m_pMovie, &QMovie::frameChanged);
        gif.m_pMovie->start();
        // Frames arrive through the event loop, which this macro keeps running until three have
        // come or its time limit is reached.
        QTRY_VERIFY(frames.size() >= 3);
        gif.m_pMovie->stop();
        QCOMPARE(gif.m_pMovie->state(), QMovie::NotRunning);
    }

    // In an area of another shape the animation keeps its own (round) shape.
    void frameKeepsItsShape()
    {
        GifWidget gif;
        gif.resize(200, 120);
        // Loads the first frame without starting the movie, so the picture cannot change between
        // rendering and comparing.
        QVERIFY(gif.m_pMovie->jumpToFrame(0));
        QImage painted(200, 120, QImage::Format_ARGB32);
        painted.fill(Qt::transparent);
        gif.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
        const QImage frame = gif.m_pMovie->currentImage().convertToFormat(QImage::Format_ARGB32);
        // The threshold drops faint edge pixels, which scaling spreads and which would enlarge the
        // bounds.
        const auto inked = [](QRgb c) { return qAlpha(c) > 60; };
        const QRect source = boundsOf(frame, inked);
        const QRect drawn = boundsOf(painted, inked);
        // Guards the division by the height below.
        QVERIFY(!source.isEmpty());
        const double sourceRatio = double(source.width()) / source.height();
        const double drawnRatio = double(drawn.width()) / drawn.height();
        // A round source has a ratio near 1. Stretched over the whole 200 x 120 area it would come
        // out near 1.67, far beyond the tolerance.
        QVERIFY2(qAbs(drawnRatio - sourceRatio) < 0.05, qPrintable(QString::number(drawnRatio)));
        // 100 is the middle of the 200 pixel width, so the animation must also be centred.
        QVERIFY(qAbs(drawn.center().x() - 100) <= 2);
    }

    void frameIsScaledToTheWidget()
    {
        GifWidget gif;
        gif.resize(40, 40);
        QVERIFY(gif.m_pMovie->jumpToFrame(0));
        const QImage frame = gif.m_pMovie->currentImage();
        // The frame is square like the widget, so scaling without regard to shape, as the expected
        // image does below, distorts nothing.
        QCOMPARE(frame.size(), QSize(128, 128));

        QImage painted(40, 40, QImage::Format_ARGB32);
        painted.fill(Qt::white);
        gif.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);

        QImage expected(40, 40, QImage::Format_ARGB32);
        expected.fill(Qt::white);
        QPainter painter(&expected);
        painter.drawImage(0, 0, frame.scaled(40, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        painter.end();

        QImage white(40, 40, QImage::Format_ARGB32);
        white.fill(Qt::white);
        // If the frame were blank, the painted and expected images would agree for no good reason.
        // It must therefore differ clearly from plain white.
        QVERIFY2(meanDifference(expected, white) > 5, "the frame draws something");
        const double difference = meanDifference(painted, expected);
        // Allows about one percent of the range for rounding and small differences in smoothing.
        QVERIFY2(difference < 3, qPrintable(QString::number(difference)));
    }
};

QUORIN_TEST_MAIN(TestTopWidgets)
#include "tst_topwidgets.moc"
