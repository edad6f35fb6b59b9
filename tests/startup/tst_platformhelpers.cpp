/*
 * Tests the platform helpers without a GUI: PopToken's splitting of a source at a delimiter,
 * finding the drive of a Windows folder, the owner-only private temp folder, and SingleInstance's
 * lock file. The SingleInstance tests check that a second holder of the same key is refused and
 * wakes the first, that another key is unaffected, that the key is free once the first holder is
 * gone, and that a lock naming an ended process does not block. Each of those tests uses its own
 * UUID-based key, so runs and tests do not collide.
 */
#include "platform/SingleInstance.h"
#include "platform/SystemDirs.h"
#include "platform/TextHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

class TestPlatformHelpers final : public QObject
{
    Q_OBJECT

private slots:
    void popToken_data();
    void popToken();
    void windowsDrive_data();
    void windowsDrive();
    void noWindowsFolderMeansNoDrive();
    void privateTempDirIsTheUsersOwn();
    void secondInstanceIsRefusedAndWakesTheFirst();
    void lockOfACrashedInstanceDoesNotBlock();

private:
    // "ar-test-" followed by the first 12 hex characters of a new UUID.
    static QString uniqueKey() { return u"ar-test-"_s + QUuid::createUuid().toString(QUuid::Id128).left(12); }
};

void TestPlatformHelpers::popToken_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("rest");
    // PopToken returns the text before the first delimiter and leaves only the text after it in
    // the source; with no delimiter, the whole source becomes the token and the source is left
    // empty.
    QTest::newRow("first of several") << u"a\\b\\c"_s << u"\\"_s << u"a"_s << u"b\\c"_s;
    QTest::newRow("no delimiter") << u"abc"_s << u"\\"_s << u"abc"_s << QString();
    QTest::newRow("two-character delimiter") << u"x--y"_s << u"--"_s << u"x"_s << u"y"_s;
    QTest::newRow("empty source") << QString() << u"\\"_s << QString() << QString();
    QTest::newRow("delimiter first") << u"\\temp"_s << u"\\"_s << QString() << u"temp"_s;
    QTest::newRow("delimiter last") << u"C:\\"_s << u"\\"_s << u"C:"_s << QString();
    // The first lowercase x is at index 7 of "fooXbarxbaz", so the token is "fooXbar" and "baz"
    // remains.
    QTest::newRow("case-sensitive") << u"fooXbarxbaz"_s << u"x"_s << u"fooXbar"_s << u"baz"_s;
    // The first "--" starts at index 1, so the token is "a" and the single remaining "-" stays
    // with "b".
    QTest::newRow("overlapping delimiter") << u"a---b"_s << u"--"_s << u"a"_s << u"-b"_s;
    // Found nowhere, as no text holds an empty delimiter: a caller popping until the source is
    // empty must not loop for ever on an empty token.
    QTest::newRow("empty delimiter") << u"a,b"_s << QString() << u"a,b"_s << QString();
}

void TestPlatformHelpers::popToken()
{
    QFETCH(QString, source);
    QFETCH(QString, delimiter);
    QFETCH(QString, token);
    QFETCH(QString, rest);
    const QString delimiterBefore = delimiter;
    // The source is changed in place; the delimiter must come back unchanged.
    QCOMPARE(platform::PopToken(source, delimiter), token);
    QCOMPARE(source, rest);
    QCOMPARE(delimiter, delimiterBefore);
}

void TestPlatformHelpers::windowsDrive_data()
{
    QTest::addColumn<QString>("windowsDirectory");
    QTest::addColumn<QString>("drive");
    QTest::newRow("C:\\WINDOWS") << u"C:\\WINDOWS"_s << u"C:"_s;
    QTest::newRow("deeper folder") << u"D:\\WINNT\\System32"_s << u"D:"_s;
    // An empty Windows folder gives an empty drive.
    QTest::newRow("nothing written") << QString() << QString();
}

void TestPlatformHelpers::windowsDrive()
{
    QFETCH(QString, windowsDirectory);
    QFETCH(QString, drive);
    QCOMPARE(platform::windowsDriveOf(windowsDirectory), drive);
}

void TestPlatformHelpers::noWindowsFolderMeansNoDrive()
{
#ifdef Q_OS_WIN
    // On Windows, the drive of the real Windows folder ends in a colon; elsewhere, there is no
    // such folder and so no drive.
    QVERIFY(platform::GetWindowsDrive().endsWith(u':'));
#else
    QCOMPARE(platform::SystemDirs::windowsDirectory(), QString());
    QCOMPARE(platform::GetWindowsDrive(), QString());
#endif
}

void TestPlatformHelpers::privateTempDirIsTheUsersOwn()
{
    const QString dir = platform::SystemDirs::privateTempDir();
    // Loosen it as a careless earlier run might have left it: the next call tightens it.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                   QFileDevice::ReadOther | QFileDevice::ExeOther);
    // The second call must give the same path and leave it closed to group and others.
    QCOMPARE(platform::SystemDirs::privateTempDir(), dir);
    const QFileInfo info(dir);
    QVERIFY(info.isDir());
#ifndef Q_OS_WIN
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(info.permissions() & others, QFileDevice::Permissions{});
#endif
    // The owner must still be able to create files in the folder.
    QFile probe(QDir(dir).filePath(u"probe.tmp"_s));
    QVERIFY(probe.open(QIODevice::WriteOnly));
    probe.remove();
}

void TestPlatformHelpers::secondInstanceIsRefusedAndWakesTheFirst()
{
    const QString key = uniqueKey();
    // Held in a unique_ptr so it can be destroyed partway through the test.
    auto first = std::make_unique<platform::SingleInstance>(key);
    QVERIFY(!first->anotherIsRunning());
    QVERIFY(QFileInfo::exists(first->lockFilePath()));
    QSignalSpy woken(first.get(), &platform::SingleInstance::activationRequested);

    platform::SingleInstance second(key);
    QVERIFY(second.anotherIsRunning());
    // The refused second instance must make the first emit activationRequested within five
    // seconds.
    QVERIFY(woken.wait(5000));

    // Another program name is not this program.
    platform::SingleInstance other(uniqueKey());
    QVERIFY(!other.anotherIsRunning());

    // With the first holder gone, the same key is free again.
    first.reset();
    platform::SingleInstance third(key);
    QVERIFY(!third.anotherIsRunning());
}

void TestPlatformHelpers::lockOfACrashedInstanceDoesNotBlock()
{
    // A process that has ended stands in for the crashed instance.
    QProcess gone;
    gone.start(u"true"_s, {});
    QVERIFY(gone.waitForStarted());
    // Read while the process is still known; the process has ended once waitForFinished returns.
    const qint64 deadPid = gone.processId();
    QVERIFY(gone.waitForFinished());

    const QString key = uniqueKey();
    platform::SingleInstance instance(key);
    QFile lock(instance.lockFilePath());
    QVERIFY(lock.open(QIODevice::WriteOnly));
    // Every line matches this program, host, machine and boot; only the process id belongs to a
    // process that has ended.
    lock.write(QByteArray::number(deadPid) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n' +
               QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
               QSysInfo::bootUniqueId() + '\n');
    lock.close();

    // The stale lock does not block this instance, which then holds the key, so a later instance
    // under it is refused.
    QVERIFY(!instance.anotherIsRunning());
    platform::SingleInstance later(key);
    QVERIFY(later.anotherIsRunning());
}

QTEST_GUILESS_MAIN(TestPlatformHelpers)
#include "tst_platformhelpers.moc"
