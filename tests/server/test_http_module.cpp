// The HTTP module (libcurl's home) is found where a built or an installed program keeps it, and a
// request whose module cannot be loaded fails with a message naming the file instead of crashing.

#include "RestTestSupport.h"
#include "StubHttpServer.h"

#include "server/HttpModule.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace
{

// Runs the probe program from `root`/bin with one request to `url`; its two report lines.
QStringList RunProbe(const QString& root, const QString& url)
{
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(root + QStringLiteral("/bin/karvel_http_probe"), {url});
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return {QStringLiteral("probe failed: exit %1").arg(probe.exitCode())};
    return QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// The program looks beside itself, then in ../lib/karvel, then in the build; the first file there
// is the one used, and one that cannot be loaded fails the request with its name.
TEST(HttpModuleTest, RequestsUseTheModuleWhereTheProgramIsInstalled)
{
    StubHttpServer stub;
    stub.SetReply(200, R"({"status":200,"messages":"ok","data":[{"a":"x"}]})");
    const QString url = stub.Host() + QStringLiteral("Item/GetData");
    const QString name = THttpModule::FileName();
    struct {
        const char* Layout;
        QString ModuleAt; // relative to the root; empty: no module installed
        bool Junk;        // a file that is not a library in the module's place
        QString Reply;    // the probe's reply line starts with this (and names the module when it failed)
    } const cases[] = {
        {"none installed: the build's", {}, false, QStringLiteral("reply: ok")},
        {"beside the program", "bin/" + name, false, QStringLiteral("reply: ok")},
        {"installed library folder", "lib/karvel/" + name, false, QStringLiteral("reply: ok")},
        {"broken beside the program", "bin/" + name, true,
         QStringLiteral("reply: REST request failed: the HTTP module cannot be loaded: ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Layout);
        const QTemporaryDir dir;
        // The program names its folder without symbolic links.
        const QString root = QFileInfo(dir.path()).canonicalFilePath();
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/bin")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KARVEL_HTTP_PROBE_PATH),
                                root + QStringLiteral("/bin/karvel_http_probe")));
        const QString module = c.ModuleAt.isEmpty() ? QStringLiteral(KARVEL_HTTP_MODULE_PATH)
                                                    : root + QLatin1Char('/') + c.ModuleAt;
        if (!c.ModuleAt.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(module).absolutePath()));
            if (c.Junk) {
                QFile junk(module);
                ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
                junk.write("not a library\n");
            } else {
                ASSERT_TRUE(QFile::copy(QStringLiteral(KARVEL_HTTP_MODULE_PATH), module));
            }
        }
        const QStringList lines = RunProbe(root, url);
        ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("module: ") + module);
        EXPECT_TRUE(lines[1].startsWith(c.Reply)) << lines[1].toStdString();
        if (c.Junk)
            EXPECT_TRUE(lines[1].contains(module)) << lines[1].toStdString();
    }
}

TEST(HttpModuleTest, ALoadThatFailsSaysWhyAndWhere)
{
    QTemporaryDir root;
    const QString name = THttpModule::FileName();
    const QString missing = root.filePath(QStringLiteral("a/") + name);
    const QString other = root.filePath(QStringLiteral("b/") + name);

    const THttpModule none = THttpModule::Load({missing, other});
    EXPECT_EQ(none.Transport(), nullptr);
    EXPECT_EQ(none.Error(),
              QStringLiteral("the HTTP module %1 was not found (looked in %2, %3)")
                  .arg(name, root.filePath(QStringLiteral("a")), root.filePath(QStringLiteral("b"))));

    // A library, but not this build's module.
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("b"))));
    ASSERT_TRUE(QFile::link(
        QLibraryInfo::path(QLibraryInfo::LibrariesPath) + QStringLiteral("/libQt6Core.so.6"), other));
    const THttpModule foreign = THttpModule::Load({missing, other});
    EXPECT_EQ(foreign.Transport(), nullptr);
    EXPECT_EQ(foreign.File(), other);
    EXPECT_EQ(foreign.Error(),
              QStringLiteral("%1 is not the HTTP module of this build of Karvel").arg(other));

    const THttpModule built = THttpModule::Load({missing, QStringLiteral(KARVEL_HTTP_MODULE_PATH)});
    EXPECT_NE(built.Transport(), nullptr);
    EXPECT_TRUE(built.Error().isEmpty());
}
