#include "diagram/DiagramStore.h"

#include "components/Session.h"
#include "components/WindowCall.h"
#include "db/Connection.h"
#include "platform/AppError.h"
#include "platform/Clock.h"

#include <QBuffer>
#include <QDateTime>
#include <QImageReader>
#include <QLocale>
#include <QScopeGuard>
#include <QtEndian>

using namespace Qt::Literals::StringLiterals;

namespace {

// The fixed columns every stored view carries, whatever its real content.
const QString imageFileType = u"image/jpg"_s;
constexpr int imageFileSize = 100;
const QString imageNote = u"Photo"_s;

db::Connection& connection()
{
    return components::objCurrentUser->sqlconnection();
}

// The vital signs' time is kept as text on some engines and as a date on others;
// either way the page shows it in the workstation's own form.
QString dateTimeText(const QVariant& value)
{
    QDateTime when = value.toDateTime();
    if (!when.isValid() && value.typeId() == QMetaType::QString)
        when = QDateTime::fromString(value.toString().trimmed(), Qt::ISODateWithMs);
    if (!when.isValid())
        return value.isNull() ? QString() : value.toString();
    return QLocale::system().toString(when, QLocale::ShortFormat);
}

// ISO 8601 with the 'T' reads the same on every engine and under every date setting.
QString transDateText()
{
    return platform::Clock::now().toString(Qt::ISODateWithMs);
}

// A PNG's every chunk must fit in the bytes there are. The PNG library allocates a chunk's
// stated length before it reads it: a few hundred damaged bytes claiming a 671 MB text
// chunk made the program take that much memory for a picture it then refused.
bool pngChunksFit(const QByteArray& bytes)
{
    static constexpr char signature[] = "\x89PNG\r\n\x1a\n";
    constexpr qsizetype signatureSize = sizeof signature - 1;
    if (!bytes.startsWith(QByteArrayView(signature, signatureSize)))
        return true; // not a PNG: its own reader's limits apply
    // Each chunk: length (4, big-endian), type (4), data (length), CRC (4).
    for (qsizetype at = signatureSize; at < bytes.size();) {
        if (bytes.size() - at < 12)
            return false;
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
        if (length > quint64(bytes.size() - at - 12))
            return false;
        if (bytes.mid(at + 4, 4) == "IEND")
            return true;
        at += 12 + qsizetype(length);
    }
    return false;
}

} // namespace

void DiagramStore::setGuard(Guard g)
{
    m_guard = std::move(g);
}

DiagramStore::ImageKey DiagramStore::key(const QString& strFileName) const
{
    return {m_views.hospitalNumber(), m_views.admissionNumber(), components::objCurrentUser->EmployeeCode(),
            strFileName};
}

DiagramStore::DiagramStore(DiagramViews& views) : m_views(views) {}

QString DiagramStore::fileName(DiagramView view)
{
    return view == DiagramView::FrontBack ? u"ER_frontback"_s : u"ER_side"_s;
}

QString DiagramStore::unreadableText(const QList<DiagramView>& views)
{
    QStringList names;
    for (DiagramView view : views)
        names << (view == DiagramView::FrontBack ? u"Front and Back"_s : u"Left and Right"_s);
    const bool one = views.size() == 1;
    return u"The stored drawing of the %1 %2 could not be read. The blank drawing is shown in %3 place.\n\n"
           u"Mark the injuries again and click Save to replace what is stored. If the stored drawing is "
           u"needed as it was, ask the system administrator to restore it before saving."_s.arg(
               names.join(u" and the "_s), one ? u"view"_s : u"views"_s, one ? u"its"_s : u"their"_s);
}

// Read from the headers, without decoding the megabytes again.
bool DiagramStore::isWholeBmp(const QByteArray& bytes, QSize size)
{
    constexpr qsizetype fileHeader = 14;
    constexpr qsizetype infoHeader = 40;
    if (bytes.size() < fileHeader + infoHeader || !bytes.startsWith("BM"))
        return false;
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const quint32 fileSize = qFromLittleEndian<quint32>(data + 2);
    const quint32 pixelsAt = qFromLittleEndian<quint32>(data + 10);
    const quint32 headerSize = qFromLittleEndian<quint32>(data + fileHeader);
    const qint32 width = qFromLittleEndian<qint32>(data + fileHeader + 4);
    const qint32 height = qFromLittleEndian<qint32>(data + fileHeader + 8);
    const quint16 bitsPerPixel = qFromLittleEndian<quint16>(data + fileHeader + 14);
    const quint32 compression = qFromLittleEndian<quint32>(data + fileHeader + 16);
    if (fileSize != static_cast<quint64>(bytes.size()) || headerSize < infoHeader || compression != 0 ||
        width != size.width() || qAbs(height) != size.height() || bitsPerPixel == 0)
        return false;
    const quint64 rowBytes = (static_cast<quint64>(width) * bitsPerPixel + 31) / 32 * 4;
    return pixelsAt >= fileHeader + headerSize && pixelsAt + rowBytes * qAbs(height) <= fileSize;
}

std::optional<QByteArray> DiagramStore::encodeBmp(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "BMP"))
        return std::nullopt;
    // A whole image, by its headers, before it replaces what is stored.
    if (!isWholeBmp(bytes, image.size()))
        return std::nullopt;
    return bytes;
}

DiagramStore::Stored DiagramStore::storeView(DiagramView view)
{
    DiagramFlags& flags = m_views.flags();
    m_views.setWaitCursor(true);
    const auto restoreCursor = qScopeGuard([this] { m_views.setWaitCursor(false); });
    flags.blnLastSaveOK = false;
    const std::optional<QByteArray> bmp = encodeBmp(m_views.viewImage(view));
    if (!bmp)
        return Stored::NoPicture;
    Stored stored = Stored::Stored; // or kept on the workstation, which is as good for the window
    try {
        stored = storeBytes(fileName(view), *bmp);
        if (stored == Stored::Refused)
            return stored;
    } catch (const platform::AppError& error) {
        if (!m_guard.keep || !m_guard.keep(error, key(fileName(view)), *bmp))
            throw;
    }
    flags.changed(view) = false;
    flags.blnLastSaveOK = true;
    return stored;
}

DiagramStore::Stored DiagramStore::storeBytes(const QString& strFileName, const QByteArray& bmp)
{
    db::Connection& shared = connection();
    const ImageKey image = key(strFileName);
    for (;;) {
        bool stored = false;
        const components::WindowCall::Ending ending =
            components::WindowCall::run(shared, [&](db::Connection& c) {
                db::Transaction transaction(c);
                if (m_guard.mayStore && !m_guard.mayStore(c, image))
                    return;
                storeBytes(c, image, bmp);
                if (m_guard.stored)
                    m_guard.stored(c, image);
                transaction.commit();
                stored = true;
            });
        if (stored)
            return ending == components::WindowCall::Ending::SavedUnconfirmed ? Stored::Unconfirmed
                                                                              : Stored::Stored;
        // Rolled back: the question is asked between two calls, holding no lock.
        if (!m_guard.resolve || !m_guard.resolve(shared, image))
            return Stored::Refused;
    }
}

void DiagramStore::storeBytes(db::Connection& c, const ImageKey& image, const QByteArray& bmp)
{
    const QVariantList key{image.idNum, image.fileName};
    const QVariantList values{image.hospNum,   image.idNum,    image.employeeCode,
                              transDateText(), image.fileName, imageFileType,
                              imageFileSize,   imageNote,      bmp};
    // The hospital's image table has no unique key on (admission, view) to insert-or-update
    // on, and it is not ours to add one. PostgreSQL: the program's function does both in one
    // round trip, the bytes sent once and in binary. Elsewhere, and on a database not upgraded
    // to the function yet, the update, then the insert only where no row was there, in one
    // transaction (the caller's, when it holds one).
    if (c.engine() == db::Engine::PostgreSQL && c.mayCall(u"Patient_Data..fn_Store_PatientImage"_s)) {
        c.executeNamed(u"StorePatientImage", values);
        return;
    }
    std::optional<db::Transaction> transaction;
    if (!c.inTransaction())
        transaction.emplace(c);
    if (c.executeNamed(u"UpdatePatientImage", values + key) == 0)
        c.executeNamed(u"InsertPatientImage", values);
    if (transaction)
        transaction->commit();
}

std::optional<QByteArray> DiagramStore::storedBytes(const QString& strFileName)
{
    const QString idNum = m_views.admissionNumber();
    const db::RecordSet rows = components::WindowCall::read(connection(), [&](db::Connection& c) {
        return c.queryBytes(u"select PatImage, FileName from Patient_Data.dbo.tbpatientimage "
                            u"where IDNum = ? and FileName = ?"_s,
                            {idNum, strFileName});
    });
    if (rows.recordCount() < 1)
        return std::nullopt;
    return rows.bytes(0, u"PatImage");
}

std::optional<QImage> DiagramStore::storedImage(const QString& strFileName)
{
    const std::optional<QByteArray> bytes = storedBytes(strFileName);
    if (!bytes)
        return std::nullopt;
    std::optional<QImage> image = decodeStored(*bytes);
    if (!image) {
        const DiagramView view =
            strFileName == fileName(DiagramView::Side) ? DiagramView::Side : DiagramView::FrontBack;
        throw platform::AppError(unreadableText({view}), 481);
    }
    return image;
}

std::optional<QImage> DiagramStore::decodeStored(const QByteArray& bytes)
{
    // A view is 1000 x 752; anything far beyond that is not one of ours, and its header
    // alone must not make the program allocate gigabytes.
    constexpr qsizetype maxBytes = 32 * 1024 * 1024;
    constexpr int maxSide = 4096;
    if (bytes.isEmpty() || bytes.size() > maxBytes || !pngChunksFit(bytes))
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // The loader recognises the format from the data, whatever the row's type says.
    QImageReader reader(&buffer);
    reader.setAllocationLimit(maxBytes * 2 / (1024 * 1024));
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxSide || size.height() > maxSide)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

DiagramStore::Loaded DiagramStore::loadStoredView(DiagramView view, const QString& strFileName)
{
    m_views.setWaitCursor(true);
    const std::optional<QByteArray> bytes = storedBytes(strFileName);
    if (m_guard.loaded) {
        const ImageKey image = key(strFileName);
        components::WindowCall::run(connection(), [&](db::Connection& c) { m_guard.loaded(c, image); });
    }
    if (!bytes)
        return Loaded::NoneStored;
    const std::optional<QImage> image = decodeStored(*bytes);
    if (!image)
        return Loaded::Unreadable;
    m_views.setViewImage(view, *image);
    return Loaded::Picture;
}

DiagramStore::Loaded DiagramStore::loadStoredView(DiagramView view)
{
    return loadStoredView(view, fileName(view));
}

void DiagramStore::DeleteDiagramImage(const QString& strFileName)
{
    const ImageKey image = key(strFileName);
    components::WindowCall::run(connection(), [&](db::Connection& c) {
        c.executeNamed(u"DeletePatientImage", {image.idNum, strFileName});
        if (m_guard.deleted)
            m_guard.deleted(c, image);
    });
}

bool DiagramStore::LoadPrintData(const QString& strFileName)
{
    const QString idNum = m_views.admissionNumber();
    const db::RecordSet rows = components::WindowCall::read(connection(), [&](db::Connection& c) {
        return c.queryNamed(u"LoadPrintData", {idNum, strFileName});
    });
    if (rows.isEmpty())
        return false;
    printData.strPatientName = rows.text(0, u"patientname");
    printData.strAddress = rows.text(0, u"Address");
    printData.strAllegedCase = rows.text(0, u"AdmDiagnosis");
    printData.strExamDateTime = dateTimeText(rows.value(0, u"TransDate"));
    printData.strBP = rows.text(0, u"BP");
    printData.strPulseRate = rows.text(0, u"PulseRate");
    printData.strRespRate = rows.text(0, u"RespRate");
    printData.strPreparedBy = components::objCurrentUser->employeename();
    return true;
}
