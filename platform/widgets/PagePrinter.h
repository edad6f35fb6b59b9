#pragma once

#include <QFont>
#include <QString>
#include <memory>

class QImage;
class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace platform {

// A printed page driven the way the page descriptions are written: positions in twips
// from the top left corner of the printable area, a current position (CurrentX,
// CurrentY), and printing a text ends its line (X back to 0, Y one text line lower in
// the current font). One PagePrinter is one document; endDoc() sends it.
class PagePrinter final
{
public:
    // The system's default printer; where none is installed, a PDF file in the user's
    // documents folder named after documentName, and endDoc() tells the user where.
    static std::unique_ptr<PagePrinter> openDefault(const QString& documentName);
    // A PDF file at path, as the fallback writes it: US Letter, the whole sheet printable.
    static std::unique_ptr<PagePrinter> openPdf(const QString& path);

    ~PagePrinter();
    PagePrinter(const PagePrinter&) = delete;
    PagePrinter& operator=(const PagePrinter&) = delete;

    void setFontName(const QString& name);
    void setFontSize(double points);

    double currentX() const { return m_x; }
    double currentY() const { return m_y; }
    void setCurrentX(double twips) { m_x = twips; }
    void setCurrentY(double twips) { m_y = twips; }

    // Width and height of the printable area.
    double scaleWidth() const;
    double scaleHeight() const;
    // Width of the text in the current font.
    double textWidth(const QString& text) const;
    // Height of one text line in the current font.
    double textHeight() const;

    // Prints the text with its top at the current position and ends the line.
    void print(const QString& text);
    // Draws the picture stretched into the rectangle.
    void paintPicture(const QImage& picture, double left, double top, double width, double height);

    // Ends the document and sends it; returns the PDF file's path where it went to one.
    QString endDoc();

private:
    PagePrinter(std::unique_ptr<QPrinter> printer, bool tellWhere);
    double toDevice(double twips) const;
    double fromDevice(double device) const;
    QPainter& painter();

    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    QFont m_font;
    double m_x = 0;
    double m_y = 0;
    bool m_tellWhere = false;
};

} // namespace platform
