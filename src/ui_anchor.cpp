// Keeps quillmart_ui a real library while its subsystems have no windows yet.
namespace quillmart {
int uiLibraryAnchor() { return 0; }
} // namespace quillmart
