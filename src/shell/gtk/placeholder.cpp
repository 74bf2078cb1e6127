namespace wm::gtk {}
