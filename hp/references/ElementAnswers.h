// The steps the data-set provider shares once it holds an element set: finding a private
// element through its creator, turning an element's value into a number or a text by VR, and
// the first item of a sequence that answers.
#pragma once

#include <cstdint>
#include <string>

#include "dicom/elements/dataset/TanDDESet.h"
#include "dicom/elements/element/iDDE.h"

namespace ORN_hp::element_answers {

// The element (group, block xx, low byte of element) of the block whose creator (group, 00xx),
// trimmed and decoded under the character set, equals the creator; null when the group is
// even, the creator null or empty, or no block carries it.
ORN_dicom::iDDE* FindPrivateElement(ORN_dicom::TanDDESet<ORN_dicom::iDDE>& set, uint16_t group, uint16_t element,
                                    const wchar_t* creator, const std::string& characterSet);
// By tag for an even group, through the creator for an odd one.
ORN_dicom::iDDE* FindElement(ORN_dicom::TanDDESet<ORN_dicom::iDDE>& set, uint16_t group, uint16_t element,
                             const wchar_t* creator, const std::string& characterSet);

// Value n (from 1) as a number by the element's VR (the caller's VR for UN): FD, FL, SL, UL,
// SS, US, and DS and IS texts that are numbers through and through.
bool ConvertToNumber(ORN_dicom::iDDE& e, const char* vr, uint16_t valueNumber, double& answer);
// Value n (from 1) without trailing padding, decoded under the character set: one value of
// AE, CS, DA, DS, DT, IS, LO, PN, SH, TM, UI; the whole value of AS, LT, ST, UT. UN is read as
// the caller's VR.
bool ConvertToText(ORN_dicom::iDDE& e, const char* vr, uint16_t valueNumber, std::wstring& answer,
                   const std::string& characterSet);

// The sequence value of an element, null when it is none.
ORN_dicom::TanDDESet<ORN_dicom::iDDE>* SequenceOf(ORN_dicom::iDDE* e);
// The first item of the sequence in which the attribute is present and converts.
bool FindInItemsNumeric(ORN_dicom::iDDE& sequence, uint16_t group, uint16_t element, const wchar_t* creator,
                        const char* vr, uint16_t valueNumber, double& answer, const std::string& characterSet);
bool FindInItemsText(ORN_dicom::iDDE& sequence, uint16_t group, uint16_t element, const wchar_t* creator,
                     const char* vr, uint16_t valueNumber, std::wstring& answer, const std::string& characterSet);

}  // namespace ORN_hp::element_answers
