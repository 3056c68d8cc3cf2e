/*
 * Wraps a topic item from a DICOMDIR, giving an empty one its basic elements, and runs the
 * emptiness test and the child visit over the same list of sets, so both follow the order in
 * ForEachSet.
 */
#include "dicom/entities/records/TanTopicIE.h"

#include "components/tagbook/TagNames.h"
#include "dicom/elements/factory/MakeElement.h"
#include "dicom/io/iod/TanDDEFactory.h"

namespace ORN_dicom {

TanTopicIE::TanTopicIE(iDDE* item) : TanDirectoryRecord(item) {
  // An item that already holds any element is left exactly as read, even if it lacks a topic
  // attribute.
  if (!GetDataSet().IsEmpty()) return;
  TanDDEFactory factory(TransferSyntaxKind::ExplicitLittle);
  InsertElement(MakeElement<tag::DirectoryRecordType>(*factory, "TOPIC"));
  for (uint32_t t : {tag::TopicTitle, tag::TopicSubject, tag::TopicAuthor, tag::TopicKeywords})
    InsertElement(MakeElementAt(*factory, t));
}

TanTopicIE::~TanTopicIE() = default;

bool TanTopicIE::IsEmpty() const {
  bool empty = true;
  ForEachSet([&](const auto& set) { empty = empty && set.IsEmpty(); });
  return empty;
}

void TanTopicIE::ForEachChild(const std::function<void(TanDirectoryRecord&)>& visit) const {
  ForEachSet([&](const auto& set) { set.ForEach(visit); });
}

}  // namespace ORN_dicom
