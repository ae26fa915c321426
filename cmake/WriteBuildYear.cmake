# Writes the year of the clock (UTC; SOURCE_DATE_EPOCH stands for the clock where it is set, as
# for a reproducible build) as the constant kBuildYear of namespace NAMESPACE into OUTPUT, and
# leaves OUTPUT as it is while that content stays the same.
#
#   cmake -DOUTPUT=file.cpp -DNAMESPACE=ns -P WriteBuildYear.cmake
cmake_minimum_required(VERSION 3.25)
string(TIMESTAMP year "%Y" UTC)
file(CONFIGURE OUTPUT ${OUTPUT} @ONLY CONTENT
"// Written by the build: the year it was built in.
namespace @NAMESPACE@ {
extern const char* const kBuildYear;
const char* const kBuildYear = \"@year@\";
} // namespace @NAMESPACE@
")
