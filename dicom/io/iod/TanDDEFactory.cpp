/*
 * Picks the concrete factory for a transfer-syntax kind and stores it in the FFactory of the
 * wrapper under construction. Both constructors load the element registry first, so a failed load
 * throws before a factory is made. Their switches pair each kind with the same element factory
 * class, which the data-set side wraps in TanIODFactoryTemplate through MakeIOD; a new kind needs
 * a case in both.
 */
#include "dicom/io/iod/TanDDEFactory.h"

#include <stdexcept>

#include "dicom/elements/DDERegistryLoader.h"
#include "dicom/io/explicit/TanExplicitDDEFactory.h"
#include "dicom/io/implicit/TanImplicitDDEFactory.h"
#include "dicom/io/iod/TanIODFactoryTemplate.h"
#include "dicom/io/pixel/TanLosslessDDEFactory.h"
#include "dicom/io/pixel/TanLossyDDEFactory.h"

namespace ORN_dicom {

void EnsureDDERegistry() {
  // Readiness is asked anew on each call, so once the registry is loaded later constructions skip
  // the load, and after a failed load the next construction tries again.
  if (orn_dicom::IsDDERegistryReady()) return;
  if (orn_dicom::InitializeDDERegistry("Tagbook.dll", orn_dicom::GetStandardDDEPath())) return;
  throw std::runtime_error(orn_dicom::GetDDERegistryError());
}

TanDDEFactory::TanDDEFactory(TransferSyntaxKind kind) {
  EnsureDDERegistry();
  switch (kind) {
    case TransferSyntaxKind::ImplicitLittle: FFactory = std::make_unique<TanImplicitDDEFactory>(); break;
    case TransferSyntaxKind::ExplicitLittle: FFactory = std::make_unique<TanExplicitLEFactory>(); break;
    case TransferSyntaxKind::Lossless: FFactory = std::make_unique<TanLosslessDDEFactory>(); break;
    case TransferSyntaxKind::LosslessJpeg: FFactory = std::make_unique<TanLosslessJpegDDEFactory>(); break;
    case TransferSyntaxKind::Rle: FFactory = std::make_unique<TanLosslessRleDDEFactory>(); break;
    case TransferSyntaxKind::LossyJpeg: FFactory = std::make_unique<TanLossyDDEFactory>(); break;
    case TransferSyntaxKind::ExplicitBig: FFactory = std::make_unique<TanExplicitBEFactory>(); break;
    // An unlisted kind does not throw: the constructor completes with no factory assigned.
    default: break;
  }
}

namespace {
template <class F>
std::unique_ptr<iIODFactory> MakeIOD(TransferSyntaxKind kind, uint8_t parameter) {
  auto f = std::make_unique<TanIODFactoryTemplate<F>>(parameter);
  // Lossless is recorded as Unsupported, while LosslessJpeg and Rle keep their own kind, so
  // FTransferSyntaxKind does not always equal the kind asked for.
  f->FTransferSyntaxKind = kind == TransferSyntaxKind::Lossless ? TransferSyntaxKind::Unsupported : kind;
  return f;
}
}  // namespace

TanIODFactory::TanIODFactory(TransferSyntaxKind kind, uint8_t quality) {
  EnsureDDERegistry();
  switch (kind) {
    case TransferSyntaxKind::ImplicitLittle: FFactory = MakeIOD<TanImplicitDDEFactory>(kind, 50); break;
    case TransferSyntaxKind::ExplicitLittle: FFactory = MakeIOD<TanExplicitLEFactory>(kind, 50); break;
    case TransferSyntaxKind::Lossless: FFactory = MakeIOD<TanLosslessDDEFactory>(kind, 50); break;
    case TransferSyntaxKind::LosslessJpeg: FFactory = MakeIOD<TanLosslessJpegDDEFactory>(kind, 50); break;
    case TransferSyntaxKind::Rle: FFactory = MakeIOD<TanLosslessRleDDEFactory>(kind, 50); break;
    // Only this kind passes on the caller's quality; with quality 75, LossyJpeg gets 75 and Rle
    // still gets 50.
    case TransferSyntaxKind::LossyJpeg: FFactory = MakeIOD<TanLossyDDEFactory>(kind, quality); break;
    case TransferSyntaxKind::ExplicitBig: FFactory = MakeIOD<TanExplicitBEFactory>(kind, 50); break;
    default: break;
  }
}

}  // namespace ORN_dicom
