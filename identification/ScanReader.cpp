#include "identification/ScanReader.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>

namespace identification {
namespace {

// A scanner set to mark its codes may take its time: the marks tell the scan, not the speed.
// Only keys that begin the prefix are held then, and none of them is one a nurse types.
constexpr int PrefixedScanMilliseconds = 3000;

bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// A key that types one character and does nothing else (no shortcut, no editing key).
bool isCharacter(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const QString text = key->text();
    return !text.isEmpty() && !(key->modifiers() & commands) && text.at(0).isPrint();
}

// A key press is seen by the application once for each widget it reaches; only its first
// receiver, the box with the focus (or the window when none has it), decides.
bool isFirstReceiver(QObject* watched)
{
    if (QObject* focus = QGuiApplication::focusObject())
        return watched == focus;
    return watched->isWidgetType(); // the window itself, the only one a key reaches then
}

} // namespace

ScanReader::ScanReader(const ScanSettings& settings, QObject* parent) : QObject(parent), m_settings(settings)
{
    m_pause.setSingleShot(true);
    connect(&m_pause, &QTimer::timeout, this, &ScanReader::release);
    QCoreApplication::instance()->installEventFilter(this);
}

ScanReader::~ScanReader()
{
    release();
}

bool ScanReader::eventFilter(QObject* watched, QEvent* event)
{
    if (m_releasing || event->type() != QEvent::KeyPress || !isFirstReceiver(watched))
        return false;
    return keyPressed(watched, static_cast<QKeyEvent*>(event));
}

bool ScanReader::keyPressed(QObject* watched, QKeyEvent* key)
{
    if (!m_held.empty() && pausedTooLong())
        release(); // the timer had no chance to run: the keys before the pause were typing
    if (isEnter(key) && m_held.empty() && followsScan())
        return true; // the Enter a scanner sends after its suffix
    if (isEnter(key) && !m_held.empty())
        return completeScan(); // when the held keys were typing, Enter follows them
    if (isCharacter(key) && !key->isAutoRepeat())
        return characterTyped(watched, key);
    release();
    return false;
}

bool ScanReader::characterTyped(QObject* watched, QKeyEvent* key)
{
    const QString& prefix = m_settings.prefix;
    // With a prefix set, only a key that may begin it is held; any other is typing at once.
    if (m_held.empty() && !prefix.isEmpty() && !prefix.startsWith(key->text()))
        return false;
    m_held.push_back({watched, std::unique_ptr<QKeyEvent>(key->clone())});
    m_sinceLastKey.start();
    const QString text = heldText();
    if (!prefix.isEmpty() && !text.startsWith(prefix) && !prefix.startsWith(text))
        release(); // it began like the prefix, but it is not the prefix
    else if (!m_settings.suffix.isEmpty() && text.endsWith(m_settings.suffix) &&
             text.size() > (prefixed() ? prefix.size() : 0) + m_settings.suffix.size())
        completeScan();
    else
        m_pause.start(prefix.isEmpty() ? m_settings.pauseMilliseconds : PrefixedScanMilliseconds);
    return true;
}

// Enter, or the suffix, after held keys: true when they were a scan; otherwise they have
// been handed on as typing.
bool ScanReader::completeScan()
{
    const QString& prefix = m_settings.prefix;
    const QString& suffix = m_settings.suffix;
    QString code = heldText();
    if (!prefix.isEmpty() && !code.startsWith(prefix)) {
        release();
        return false;
    }
    code.remove(0, prefix.size());
    if (!suffix.isEmpty())
        code.chop(suffix.size());
    code = code.trimmed();
    const bool marked = !prefix.isEmpty() || !suffix.isEmpty();
    if (code.isEmpty() || (!marked && code.size() < m_settings.minimumLength)) {
        release();
        return false;
    }
    m_pause.stop();
    m_held.clear();
    m_sinceScan.start();
    emit scanned(code);
    return true;
}

QString ScanReader::heldText() const
{
    QString text;
    for (const HeldKey& held : m_held)
        text += held.event->text();
    return text;
}

bool ScanReader::prefixed() const
{
    return !m_settings.prefix.isEmpty() && heldText().startsWith(m_settings.prefix);
}

bool ScanReader::pausedTooLong() const
{
    return m_settings.prefix.isEmpty() && m_sinceLastKey.isValid() &&
           m_sinceLastKey.elapsed() > m_settings.pauseMilliseconds;
}

bool ScanReader::followsScan() const
{
    return !m_settings.suffix.isEmpty() && m_sinceScan.isValid() &&
           m_sinceScan.elapsed() <= m_settings.pauseMilliseconds;
}

void ScanReader::release()
{
    m_pause.stop();
    const QScopedValueRollback releasing(m_releasing, true);
    std::vector<HeldKey> held;
    held.swap(m_held);
    for (HeldKey& key : held)
        if (key.target)
            QCoreApplication::sendEvent(key.target, key.event.get());
}

} // namespace identification
