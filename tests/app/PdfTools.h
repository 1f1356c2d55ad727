#pragma once
// What a printout to PDF holds, read with the poppler tools the set-up
// script installs: its text page by page, and a page as a picture.
#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QProcess>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <vector>

namespace orvapp {

// The text of every page, pages ending in a form feed; empty when the tool failed.
inline QString PdfText(const QString& pdf)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The pages of the text, one string each.
inline QStringList PdfPages(const QString& pdf)
{
    QStringList pages = PdfText(pdf).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Page `page` rendered at `dotsPerInch` as `png`; false when the tool failed.
inline bool PdfPagePng(const QString& pdf, int page, const QString& png, int dotsPerInch = 60)
{
    const QString prefix = QFileInfo(png).absolutePath() + u'/' + QFileInfo(png).completeBaseName();
    QProcess tool;
    tool.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dotsPerInch),
                                            QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                            QString::number(page), QStringLiteral("-singlefile"), pdf, prefix});
    return tool.waitForFinished(60000) && tool.exitCode() == 0 && QFileInfo::exists(prefix + QStringLiteral(".png"));
}

// A word of a page and its box in points from the page's top left.
struct TPdfWord
{
    QString Text;
    QRectF Box;
};

// The words of page `page` (from 1) with their boxes; empty when the tool failed.
inline std::vector<TPdfWord> PdfWords(const QString& pdf, int page)
{
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                             QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0)
        return {};
    std::vector<TPdfWord> words;
    QXmlStreamReader xml(tool.readAllStandardOutput());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"word")
            continue;
        const auto at = [&](const char* name) { return xml.attributes().value(QLatin1String(name)).toDouble(); };
        const QRectF box(QPointF(at("xMin"), at("yMin")), QPointF(at("xMax"), at("yMax")));
        words.push_back({xml.readElementText(), box});
    }
    return words;
}

// A printer that writes A4 pages to a PDF file.
inline void PrintToPdf(QPrinter& printer, const QString& pdf, QPageLayout::Orientation orientation)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(orientation);
}

} // namespace orvapp
