#include "cli/CopyReportText.h"

#include "cli/FailureReport.h"

namespace zandrel {

namespace {

std::string YesOrNo(bool value)
{
    return value ? "yes" : "no";
}

// The ways the bytes went, joined by " + " where there were several; "none" where no byte was copied,
// as for an empty file or one that is a hole throughout.
std::string MethodsOf(const CCopyRecord& record)
{
    std::string methods;
    const auto add = [&methods](std::uint64_t bytes, const char* name) {
        if (bytes == 0)
            return;
        if (!methods.empty())
            methods += " + ";
        methods += name;
    };
    add(record.sharedBytes, "shared extents");
    add(record.kernelCopiedBytes, "kernel copy");
    add(record.readWriteBytes, "read/write");
    return methods.empty() ? "none" : methods;
}

std::string MakeRecordLine(const CCopyRecord& record)
{
    return QuoteFileName(record.inputPath) + " -> " + QuoteFileName(record.outputPath) +
           ": method: " + MethodsOf(record) + "; bytes: shared extents " + std::to_string(record.sharedBytes) +
           ", kernel copy " + std::to_string(record.kernelCopiedBytes) + ", read/write " +
           std::to_string(record.readWriteBytes) + "; holes kept: " + std::to_string(record.holeBytes) +
           " bytes; write-back started: " + YesOrNo(record.writebackStarted) +
           "; read-ahead asked: " + YesOrNo(record.readAheadAsked) + "; memory tight: " + YesOrNo(record.memoryTight) +
           "; input from disk: " + YesOrNo(record.inputFromDisk) + "\n";
}

}  // namespace

std::string MakeCopyReportText(const CCopyReport& report)
{
    std::string text;
    for (const CCopyRecord& record : report.records)
        text += MakeRecordLine(record);
    return text;
}

}  // namespace zandrel
