self.ownImportRan = true;
