/*
 * Turns the gaps of a scan into one line of text for the user. The counted causes are first joined
 * with commas into a single sentence, and the ready-made sentences the gaps carry follow it,
 * parted by spaces.
 */
#include "mavrel/clean/ScanGapsNotice.h"

#include <mavrel/strings/Localized.h>

#include <QStringList>

namespace mavrel::clean {

namespace {

QString unreadNotice(const filescan::ScanGaps& gaps)
{
    QStringList causes;
    // A count of zero or less adds no cause, and one has its own wording without a number.
    const auto add = [&](qint64 count, QString (*one)(), QString (*many)(qint64)) {
        if (count == 1)
            causes << one();
        else if (count > 1)
            causes << many(count);
    };
    add(gaps.foldersDenied, &Localized::cleanScanGapsDeniedOne, &Localized::cleanScanGapsDenied);
    add(gaps.foldersOutOfDescriptors, &Localized::cleanScanGapsDescriptorsOne, &Localized::cleanScanGapsDescriptors);
    add(gaps.foldersMoved, &Localized::cleanScanGapsMovedOne, &Localized::cleanScanGapsMoved);
    add(gaps.foldersFailed, &Localized::cleanScanGapsFailedOne, &Localized::cleanScanGapsFailed);
    add(gaps.undecodableNames, &Localized::cleanScanGapsNamesOne, &Localized::cleanScanGapsNames);
    add(gaps.foldersUnenterable, &Localized::cleanScanGapsUnenterableOne, &Localized::cleanScanGapsUnenterable);
    add(gaps.foldersTooDeep, &Localized::cleanScanGapsTooDeepOne, &Localized::cleanScanGapsTooDeep);
    // A folder not followed is named with what the rule found on the way; only those it cannot name are counted.
    add(gaps.foldersBehindLinks - gaps.notFollowed.size(), &Localized::cleanScanGapsLinksOne, &Localized::cleanScanGapsLinks);
    // With three folders behind links and two texts here, the line above counts one and both texts
    // follow it.
    causes += gaps.notFollowed;
    return Localized::cleanScanGaps(causes.join(QStringLiteral(", ")));
}

} // namespace

QString scanGapsNotice(const filescan::ScanGaps& gaps)
{
    QStringList sentences;
    // Sentences about entries left out on purpose are told even when the scan is complete; with
    // none of them the result is empty.
    if (!gaps.complete())
        sentences << unreadNotice(gaps);
    sentences += gaps.setAside;
    sentences += gaps.onlyOwnEntries;
    sentences += gaps.otherMounts;
    return sentences.join(QLatin1Char(' '));
}

} // namespace mavrel::clean
