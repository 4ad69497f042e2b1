// The window as a screen reader reads it over a real accessibility bus (AT-SPI): the roles and
// names it announces, where the keyboard focus is, and a window that still closes at once after
// the reader has read thousands of cells. Runs on a private X server under a private session bus
// (see CMakeLists.txt); the reader is this process's own connection to that bus, and the window
// answers it from the event loop that runs while the reader waits.

#include "app/grid_view.h"
#include "support/window/window_test.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <optional>

namespace {

const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
constexpr uint focusedState = 12; // ATSPI_STATE_FOCUSED

struct Ref {
    QString service;
    QString path;
};

QList<Ref> refsIn(const QVariant& array) {
    QList<Ref> refs;
    const auto argument = array.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::ArrayType) {
        return refs;
    }
    argument.beginArray();
    while (!argument.atEnd()) {
        Ref ref;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> ref.service >> path;
        argument.endStructure();
        ref.path = path.path();
        refs.append(ref);
    }
    argument.endArray();
    return refs;
}

Ref refOf(const QVariant& value) {
    Ref ref;
    QDBusObjectPath path;
    const auto argument = value.value<QDBusArgument>();
    argument.beginStructure();
    argument >> ref.service >> path;
    argument.endStructure();
    ref.path = path.path();
    return ref;
}

class Reader {
  public:
    Reader() : bus_(QDBusConnection::connectToBus(busAddress(), QStringLiteral("reader"))) {}
    ~Reader() { QDBusConnection::disconnectFromBus(QStringLiteral("reader")); }

    bool connected() const { return bus_.isConnected(); }

    // Every call sent at once, as a reader walking a table does; the answers in order. An empty
    // list when any call failed or the window did not answer within a minute.
    QList<QDBusMessage> callAll(const QList<QDBusMessage>& calls) {
        QList<QDBusPendingCall> pending;
        for (const QDBusMessage& call : calls) {
            pending.append(bus_.asyncCall(call, 60000));
        }
        const bool answered = QTest::qWaitFor(
            [&] {
                return std::all_of(pending.begin(), pending.end(),
                                   [](const QDBusPendingCall& p) { return p.isFinished(); });
            },
            60000);
        QList<QDBusMessage> replies;
        for (const QDBusPendingCall& p : pending) {
            if (!answered || p.isError()) {
                return {};
            }
            replies.append(p.reply());
        }
        return replies;
    }

    QVariant callOne(const QDBusMessage& call) {
        const QList<QDBusMessage> replies = callAll({call});
        return replies.isEmpty() ? QVariant() : replies.front().arguments().value(0);
    }

    // The window's application, once it has joined the bus.
    std::optional<Ref> application() {
        std::optional<Ref> found;
        [[maybe_unused]] const bool joined = QTest::qWaitFor(
            [&] {
                const QList<Ref> applications =
                    refsIn(callOne(method({QStringLiteral("org.a11y.atspi.Registry"),
                                           QStringLiteral("/org/a11y/atspi/accessible/root")},
                                          QStringLiteral("GetChildren"))));
                if (!applications.isEmpty()) {
                    found = applications.front();
                }
                return found.has_value();
            },
            10000);
        return found;
    }

    static QDBusMessage method(const Ref& ref, const QString& name, const QVariantList& args = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(ref.service, ref.path, accessible, name);
        call.setArguments(args);
        return call;
    }

    static QDBusMessage property(const Ref& ref, const QString& name) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            ref.service, ref.path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        call.setArguments({accessible, name});
        return call;
    }

    Ref child(const Ref& ref, int index) {
        return refOf(callOne(method(ref, QStringLiteral("GetChildAtIndex"), {index})));
    }
    QString role(const Ref& ref) {
        return callOne(method(ref, QStringLiteral("GetRoleName"))).toString();
    }
    QString name(const Ref& ref) {
        return callOne(property(ref, QStringLiteral("Name")))
            .value<QDBusVariant>()
            .variant()
            .toString();
    }
    int childCount(const Ref& ref) {
        return callOne(property(ref, QStringLiteral("ChildCount")))
            .value<QDBusVariant>()
            .variant()
            .toInt();
    }
    bool focused(const Ref& ref) {
        const auto states =
            qdbus_cast<QList<uint>>(callOne(method(ref, QStringLiteral("GetState"))));
        return !states.isEmpty() && (states.front() & (1u << focusedState)) != 0;
    }

    // The first child of `parent` with the role.
    std::optional<Ref> childWithRole(const Ref& parent, const QString& wanted) {
        for (int i = 0, count = childCount(parent); i < count; ++i) {
            const Ref each = child(parent, i);
            if (role(each) == wanted) {
                return each;
            }
        }
        return std::nullopt;
    }

  private:
    static QString busAddress() {
        const QDBusMessage reply =
            QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
                QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        return reply.arguments().value(0).toString();
    }

    QDBusConnection bus_;
};

// The window's frame and its grid, as the reader finds them.
struct Found {
    Ref frame;
    Ref table;
};

std::optional<Found> findGrid(Reader& reader) {
    const std::optional<Ref> application = reader.application();
    if (!application) {
        return std::nullopt;
    }
    const Ref frame = reader.child(*application, 0);
    const std::optional<Ref> table = reader.childWithRole(frame, QStringLiteral("table"));
    if (!table) {
        return std::nullopt;
    }
    return Found{frame, *table};
}

// The table's child of data cell (col, row), the labels shown: the label row comes first, the
// label column first in each row.
int childIndexOf(int32_t col, int32_t row, int32_t colCount) {
    return row * colCount + col;
}

// A table of distinct counts, data cells only.
void fillGrid(chisq::Grid& grid, int32_t cols, int32_t rows) {
    grid.beginBulkUpdate();
    grid.setColCount(cols + 1);
    grid.setRowCount(rows + 1);
    for (int32_t c = 1; c <= cols; ++c) {
        for (int32_t r = 1; r <= rows; ++r) {
            grid.setCell(c, r, QString::number(c * 1000 + r).toStdU16String());
        }
    }
    grid.endBulkUpdate();
}

} // namespace

class GridAccessibilityTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        Reader reader;
        QVERIFY2(reader.connected(), "no accessibility bus: run under dbus-run-session");
    }

    // The main window is a frame, the grid a table with a name, its cells named by their texts
    // and labels; the current cell is focused while the grid has the focus, and no longer once
    // Tab has moved it on.
    void readerSeesWhereTheUserIs() {
        WindowFixture fixture;
        fixture.enterTable(workedTable);
        fixture.clickCell(2, 1);
        Reader reader;
        const std::optional<Found> found = findGrid(reader);
        QVERIFY(found);
        QCOMPARE(reader.role(found->frame), QStringLiteral("frame"));
        QCOMPARE(reader.name(found->table), QStringLiteral("分割表"));
        QCOMPARE(reader.childCount(found->table), 3 * 4);
        const Ref cell = reader.child(found->table, childIndexOf(2, 1, 4));
        QCOMPARE(reader.role(cell), QStringLiteral("cell"));
        QCOMPARE(reader.name(cell), QStringLiteral("3"));
        QCOMPARE(reader.name(reader.child(found->table, childIndexOf(2, 0, 4))),
                 QStringLiteral("列カテゴリー 2"));
        QCOMPARE(reader.name(reader.child(found->table, childIndexOf(0, 2, 4))),
                 QStringLiteral("行カテゴリー 2"));
        QVERIFY(reader.focused(cell));
        fixture.pressKey(Qt::Key_Tab);
        QVERIFY(!fixture.window().StringGrid1->hasFocus());
        QVERIFY(!reader.focused(cell));
    }

    // A reader that has read 10,000 cells leaves a window that closes at once: before, closing
    // it took minutes, each cell it had read costing more than the one before.
    void windowClosesAtOnceAfterManyCellsRead() {
        constexpr int32_t cols = 100;
        constexpr int32_t rows = 100;
        std::optional<WindowFixture> fixture(std::in_place);
        fillGrid(fixture->window().StringGrid1->grid(), cols, rows);
        Reader reader;
        const std::optional<Found> found = findGrid(reader);
        QVERIFY(found);
        // All of them at once, as a reader that lists the table's children does; then a few of
        // them read by name.
        const QList<QDBusMessage> listed =
            reader.callAll({Reader::method(found->table, QStringLiteral("GetChildren"))});
        QCOMPARE(listed.size(), 1);
        QCOMPARE(refsIn(listed.front().arguments().value(0)).size(), (cols + 1) * (rows + 1));
        for (const auto& [col, row] : {std::pair{1, 1}, {cols, 1}, {37, 58}, {cols, rows}}) {
            QCOMPARE(reader.name(reader.child(found->table, childIndexOf(col, row, cols + 1))),
                     QString::number(col * 1000 + row));
        }
        // Minutes before; well under a second now. The bound only tells the two apart.
        QElapsedTimer closing;
        closing.start();
        fixture.reset();
        QVERIFY2(closing.elapsed() < 20000, qPrintable(QString::number(closing.elapsed())));
    }
};

CHISQ_WINDOW_TEST(grid_accessibility_test, GridAccessibilityTest)
#include "grid_accessibility_test.moc"
