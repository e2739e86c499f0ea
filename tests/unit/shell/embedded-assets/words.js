window.words = { greeting: "Hello", farewell: "Goodbye" };
