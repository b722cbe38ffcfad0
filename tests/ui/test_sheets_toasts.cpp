/*
 * Drives the text sheet and the toasts through the app's window with simulated keys and clicks,
 * then checks the outcome in the store and on the QML items. Each test builds its own AppHarness,
 * so projects, selection and toasts never carry over to the next. The sheet tests first create a
 * project and open the text tool through a common helper, while the toast tests stay out of the
 * editor. Waiting checks are used where the interface follows an action later.
 */
#include "app_harness.h"
#include "sample_projects.h"

#include <QtQml/qqmlextensionplugin.h>

#include <QElapsedTimer>

Q_IMPORT_QML_PLUGIN(RuvoPlugin)

namespace {

// Callers wait for an item count of 1 first, since back() needs a non-empty track and std::get
// throws when the last item is not a text. The reference does not keep the item alive, so read it
// before the project is edited again.
const ruvo::TextItem& lastText(AppHarness& app) {
    const auto& items = (*app.state->editorStore().project())->tracks[1]->items;
    return std::get<ruvo::TextItem>(*items.back());
}

} // namespace

class SheetsToastsTest : public QObject {
    Q_OBJECT

  private:
    static QQuickItem* openTextEntry(AppHarness& app) {
        // A new text is selected, and the text tool shows without a selection.
        if (QQuickItem* back = app.one("Quitar selección")) app.click(back);
        // QTRY_VERIFY leaves its function with a plain return, which a function returning a
        // pointer cannot compile. Inside a void lambda it only ends the lambda, so after a failed
        // wait this helper still goes on.
        [&] { QTRY_VERIFY(app.one("Texto", "tool.text")); }();
        app.click(app.one("Texto", "tool.text"));
        QQuickItem* field = nullptr;
        // The field is looked up again on each try because it appears some time after the click.
        // Waiting for the focus matters too: keys typed earlier would not reach the field.
        [&] { QTRY_VERIFY((field = app.one("Texto", "textEntryField")) && field->hasActiveFocus()); }();
        return field;
    }
    static QQuickItem* listo(AppHarness& app) { return app.one("Listo"); }

  private slots:
    void escapeClosesTheSheetWithoutReachingTheEditor() {
        AppHarness app;
        QVERIFY(app.openNewProject());
        QQuickItem* field = openTextEntry(app);
        QVERIFY(field);
        QVERIFY(app.one("Agregar texto", "sheetPanel"));
        app.type("Hola");
        app.click(listo(app));
        QTRY_COMPARE(app.state->editor()->editing().itemCount(), 1);
        app.state->editorStore().select(lastText(app).id);

        // The selected text's own tool opens the sheet on it.
        QTRY_VERIFY(app.one("Editar", "tool.edit"));
        app.click(app.one("Editar", "tool.edit"));
        QTRY_VERIFY(app.one("Texto", "textEntryField"));
        app.press(Qt::Key_Escape);
        QTRY_VERIFY(!app.one("Texto", "textEntryField"));
        QVERIFY(app.state->editorStore().selectedId()); // the editor never saw the key
        QCOMPARE(app.state->editor()->editing().itemCount(), 1);

        // With the sheet gone the same key now clears the selection, which shows that the first
        // Escape was stopped by the sheet and was not simply without effect.
        app.press(Qt::Key_Escape);
        QTRY_VERIFY(!app.state->editorStore().selectedId());
    }

    void theScrimCancelsAndTheSheetKeepsItsClicks() {
        AppHarness app;
        QVERIFY(app.openNewProject());
        QVERIFY(openTextEntry(app));
        app.type("algo");
        QQuickItem* panel = app.one("Agregar texto", "sheetPanel");
        QVERIFY(panel);
        // Half the width and 30 px down is a point inside the panel, so this click must not reach
        // the scrim behind it.
        QTest::mouseClick(app.window, Qt::LeftButton, {},
                          panel->mapToScene(QPointF(panel->width() / 2, 30)).toPoint());
        QVERIFY(app.one("Texto", "textEntryField"));
        // The window's corner lies outside the panel. The click there cancels the sheet, and the
        // typed text must not become an item.
        QTest::mouseClick(app.window, Qt::LeftButton, {}, QPoint(10, 10));
        QTRY_VERIFY(!app.one("Texto", "textEntryField"));
        QCOMPARE(app.state->editor()->editing().itemCount(), 0);
    }

    void listoWaitsForTextAndPassesItTrimmed() {
        AppHarness app;
        QVERIFY(app.openNewProject());
        QVERIFY(openTextEntry(app));
        app.type("   ");
        // Return does not finish the sheet: the button is still there afterwards, and still
        // disabled while only white space has been entered.
        app.press(Qt::Key_Return);
        app.type("  ");
        QVERIFY(!listo(app)->isEnabled());
        app.type("hola  ");
        app.press(Qt::Key_Return);
        QVERIFY(listo(app)->isEnabled());
        app.click(listo(app));
        QTRY_COMPARE(app.state->editor()->editing().itemCount(), 1);
        QCOMPARE(lastText(app).text, "hola");
        QVERIFY(!app.one("Texto", "textEntryField"));
    }

    void theFieldRefusesTypingBeyond200CodeUnits() {
        AppHarness app;
        QVERIFY(app.openNewProject());
        QQuickItem* field = openTextEntry(app);
        QVERIFY(field);
        app.type(QString(199, 'a'));
        QCOMPARE(field->property("length").toInt(), 199);
        // An emoji arrives as one key event with a surrogate pair as its text.
        const QString emoji = QString::fromUtf8("😀");
        // 199 + 2 units would make 201, so the whole pair is refused instead of leaving half of it
        // in the field.
        app.type(emoji);
        QCOMPARE(field->property("text").toString(), QString(199, 'a'));
        app.type("bc");
        QCOMPARE(field->property("text").toString(), QString(199, 'a') + "b");
        // Two deletions take the field from 200 to 198 units, where the same emoji fits exactly.
        app.press(Qt::Key_Backspace);
        app.press(Qt::Key_Backspace);
        app.type(emoji);
        QCOMPARE(field->property("text").toString(), QString(198, 'a') + emoji);
    }

    void aSecondToastKeepsItsOwnTime() {
        const QDateTime now = QDateTime::currentDateTime();
        AppHarness app({.projects = {sampleProject({.name = "Uno", .minutesAgo = 1}, now),
                                     sampleProject({.name = "Dos", .minutesAgo = 2}, now)},
                        .now = now});
        // When each toast showed and when the toast went away, on one clock.
        QElapsedTimer clock;
        clock.start();
        QList<qint64> shown;
        qint64 hidden = -1;
        // Every change signalled while the toast is visible counts as a showing, so the size
        // checks below also rely on one signal per toast.
        connect(app.state->toast(), &ruvo::Toast::changed, this, [&] {
            if (app.state->toast()->visible())
                shown.append(clock.elapsed());
            else
                hidden = clock.elapsed();
        });

        QTRY_VERIFY(app.one("Borrar Uno", ""));
        app.click(app.one("Borrar Uno", ""));
        app.click(app.one("Borrar"));
        QTRY_COMPARE(shown.size(), 1);
        QQuickItem* view = app.byObjectName("toastView");
        QTRY_VERIFY(view->isVisible());
        QCOMPARE(view->mapToScene(QPointF(0, view->height())).y(), app.window->height() - 92.0);

        // The second toast has to appear while the first is still up: 2.5 s into its 4 s, with
        // about 1.5 s left on its timer.
        QTest::qWait(2500);
        QTRY_VERIFY(app.one("Borrar Dos", ""));
        app.click(app.one("Borrar Dos", ""));
        app.click(app.one("Borrar"));
        QTRY_COMPARE(shown.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(hidden >= 0, 8000);
        QVERIFY(!view->isVisible());
        // The first toast's time ran out while the second showed, and did
        // not take it away: the second stayed its own 4 s.
        QVERIFY2(hidden - shown[0] > 4000 + 1000, qPrintable(QString::number(hidden - shown[0])));
        // Had the first timer hidden the second toast, the gap from the first showing would be
        // about 4000 ms. With the second's own 4 s it is at least 2500 + 4000 = 6500, so the bound
        // of 5000 tells the two apart. This check leaves 10 ms of slack.
        QVERIFY2(hidden - shown[1] >= 3990, qPrintable(QString::number(hidden - shown[1])));
    }

    void anErrorToastIsAnAlertOnTheDangerColour() {
        AppHarness app;
        QTRY_VERIFY(app.byObjectName("toastView"));
        app.state->toast()->showError("No pudimos leer tus proyectos: sin permiso");
        QTRY_VERIFY(app.one("No pudimos leer tus proyectos: sin permiso"));
        QQuickItem* pill = app.one("No pudimos leer tus proyectos: sin permiso");
        // Accessible is an attached property, which property() cannot read by that name;
        // QQmlProperty resolves it with the imports of the item's own context.
        QCOMPARE(QQmlProperty(pill, "Accessible.role", qmlContext(pill)).read().toInt(),
                 int(QAccessible::AlertMessage));
        QCOMPARE(pill->property("color").value<QColor>(), QColor("#ff5c6c"));
        app.state->toast()->show("Video borrado");
        QTRY_VERIFY(app.one("Video borrado"));
        pill = app.one("Video borrado");
        QCOMPARE(QQmlProperty(pill, "Accessible.role", qmlContext(pill)).read().toInt(),
                 int(QAccessible::StatusBar));
        QCOMPARE(pill->property("color").value<QColor>(), QColor("#252a38"));
    }
};

QTEST_MAIN(SheetsToastsTest)
#include "test_sheets_toasts.moc"
