#pragma once

#include "diagram/DiagramViews.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

namespace db {
class Connection;
}
namespace platform {
class AppError;
}

// The data printed above a view's page, read from the stored view's admission.
struct DiagramPrintData
{
    QString strPatientName;
    QString strAddress;
    QString strAllegedCase;
    QString strExamDateTime;
    QString strBP;
    QString strPulseRate;
    QString strRespRate;
    QString strPreparedBy;
};

// Stores the views of one admission as patient images (one row per admission and
// view in Patient_Data..tbpatientimage) on the shared connection of
// components::objCurrentUser, and reads them back. Images pass through memory only:
// no patient image is ever written to a file.
class DiagramStore final
{
public:
    explicit DiagramStore(DiagramViews& views);

    static QString fileName(DiagramView view); // "ER_frontback" / "ER_side"
    // What the nurse is told when the stored data of these views is not a picture: which
    // views, what the window shows instead, and what she can do.
    static QString unreadableText(const QList<DiagramView>& views);

    // What loading a view found.
    enum class Loaded
    {
        Picture,    // the stored image is in the view
        NoneStored, // nothing is stored; the view keeps what it showed
        Unreadable  // the stored data is not a picture; the view keeps what it showed
    };
    // Loads the view's stored image into it, telling nobody. Throws AppError on a
    // database error.
    Loaded loadStoredView(DiagramView view);

    // Loads the stored image of the file name into the view, telling nobody. Throws
    // AppError on a database error.
    Loaded loadStoredView(DiagramView view, const QString& strFileName);

    // What storing a view came to.
    enum class Stored
    {
        Stored,      // the view's image is the stored one; its changed flag is cleared
        Unconfirmed, // as Stored, on the main server; its synchronous standby did not confirm it
        Refused,     // the guard kept what another station stored; nothing changed
        NoPicture    // the view's image cannot be written out as a picture; nothing stored
    };
    // Stores the view's whole image as a BMP, telling nobody: the window shows the outcome
    // (DiagramSaving::SaveDiagramImage). flags().blnLastSaveOK says whether it was stored.
    // Throws AppError on a database error (nothing stored).
    Stored storeView(DiagramView view);

    // The stored image, decoded; nullopt when no row exists. Throws AppError when the
    // row holds something that is not a picture, or on a database error.
    std::optional<QImage> storedImage(const QString& strFileName);

    // Decodes stored bytes as a picture within the limits of a view (size of the data and
    // of the image); nullopt for anything else.
    static std::optional<QImage> decodeStored(const QByteArray& bytes);

    // Deletes the stored row of the file name. Throws AppError on a database error.
    void DeleteDiagramImage(const QString& strFileName);

    // Fills printData for the file name's page from the latest taking of vital signs
    // (left empty when there is none); false when no image is stored for that view.
    // Throws AppError on a database error.
    bool LoadPrintData(const QString& strFileName);

    DiagramPrintData printData;

    // The bytes stored for an image: a BMP, checked by its headers to hold the whole image.
    static std::optional<QByteArray> encodeBmp(const QImage& image);
    // Whether bytes hold a whole uncompressed BMP of the size: its headers, the file size
    // they give, and pixel rows for every line (a cut or short write fails).
    static bool isWholeBmp(const QByteArray& bytes, QSize size);

    // Whose view a stored image is: the row's key and who stored it.
    struct ImageKey
    {
        QString hospNum;
        QString idNum;
        QString employeeCode;
        QString fileName;
    };
    // Inserts or replaces the image's row on the given connection (the load driver's
    // stations each have their own). Throws AppError on a database error.
    static void storeBytes(db::Connection& connection, const ImageKey& image, const QByteArray& bmp);

    // Set by whoever opens the diagram (the record's history), for this window's store: told which stored
    // version of a view the window loaded, asked inside the store's transaction whether the store may replace
    // what is stored now; when not, the transaction ends and `resolve` asks the nurse (true: try the store
    // again), and told of every store and delete. Empty members are skipped.
    struct Guard
    {
        std::function<void(db::Connection&, const ImageKey&)> loaded;
        std::function<bool(db::Connection&, const ImageKey&)> mayStore;
        std::function<bool(db::Connection&, const ImageKey&)> resolve;
        std::function<void(db::Connection&, const ImageKey&)> stored;
        std::function<void(db::Connection&, const ImageKey&)> deleted;
        // Asked when a store failed with the error: true when the view's bytes were kept to be
        // stored later (on the workstation, while the server cannot be reached), which the
        // window takes as stored.
        std::function<bool(const platform::AppError&, const ImageKey&, const QByteArray& bmp)> keep;
    };
    void setGuard(Guard guard);

private:
    std::optional<QByteArray> storedBytes(const QString& strFileName);    // nullopt: no row
    Stored storeBytes(const QString& strFileName, const QByteArray& bmp); // Stored, Unconfirmed or Refused
    ImageKey key(const QString& strFileName) const;

    DiagramViews& m_views;
    Guard m_guard;
};
