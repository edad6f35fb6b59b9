// hospital-admin as an administrator runs it: the options in any order.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestHospitalAdmin final : public QObject
{
    Q_OBJECT

private slots:
    void passwordFileInAnyOrder_data();
    void passwordFileInAnyOrder();

private:
    QTemporaryDir m_dir;
};

void TestHospitalAdmin::passwordFileInAnyOrder_data()
{
    QTest::addColumn<QStringList>("options");
    // A server that is never reached: the password file is read, and refused, before.
    const QString server = u"host=/nonexistent-socket-folder port=1 dbname=hospital user=owner"_s;
    const QString file = m_dir.filePath(u"password"_s);
    QTest::newRow("password file first") << QStringList{u"--password-file"_s, file, u"--postgres"_s, server};
    QTest::newRow("password file last") << QStringList{u"--postgres"_s, server, u"--password-file"_s, file};
    QTest::newRow("odbc, password file first")
        << QStringList{u"--password-file"_s, file, u"--odbc"_s, u"HOSPITAL"_s};
}

// The file is open to other users, which the program refuses: the refusal shows that
// the file was applied, wherever it stood among the options.
void TestHospitalAdmin::passwordFileInAnyOrder()
{
    QFETCH(QStringList, options);
    QFile file(m_dir.filePath(u"password"_s));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("secret\n");
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));

    QProcess admin;
    admin.start(QStringLiteral(HOSPITAL_ADMIN), options + QStringList{u"init"_s});
    QVERIFY(admin.waitForFinished(60'000));
    const QString err = QString::fromUtf8(admin.readAllStandardError());
    QCOMPARE(admin.exitCode(), 1);
    QVERIFY2(err.contains(u"The password file %1 may be read by other users"_s.arg(file.fileName())),
             qPrintable(err));
}

QTEST_GUILESS_MAIN(TestHospitalAdmin)
#include "tst_hospitaladmin.moc"
