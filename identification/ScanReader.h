#pragma once

#include "identification/IdentificationSettings.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <vector>

class QKeyEvent;

namespace identification {

// Tells a barcode scanner from a typist. A ward scanner is a keyboard: it types the code
// and Enter faster than anyone types. The reader holds back each character key for a
// moment: characters that follow one another within the settings' pause and end in Enter
// (or, when the scanner is set to send them, come between the prefix and the suffix) are a
// scan and reach no box; anything slower, or not ended so, is handed on to the box it was
// typed into, in order, as if it had never been held.
class ScanReader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScanReader)

public:
    // Watches every key of the application for as long as it lives.
    explicit ScanReader(const ScanSettings& settings, QObject* parent = nullptr);
    ~ScanReader() override;

signals:
    // A whole code, without its prefix, suffix and Enter.
    void scanned(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct HeldKey
    {
        QPointer<QObject> target;
        std::unique_ptr<QKeyEvent> event;
    };

    bool keyPressed(QObject* watched, QKeyEvent* key);
    bool characterTyped(QObject* watched, QKeyEvent* key);
    bool completeScan();
    bool followsScan() const;
    QString heldText() const;
    bool prefixed() const;
    bool pausedTooLong() const;
    // Hands the held keys on to their boxes: they were typing.
    void release();

    ScanSettings m_settings;
    std::vector<HeldKey> m_held;
    QElapsedTimer m_sinceLastKey;
    QElapsedTimer m_sinceScan;
    QTimer m_pause; // a pause after the last held key ends the burst: it was typing
    bool m_releasing = false;
};

} // namespace identification
